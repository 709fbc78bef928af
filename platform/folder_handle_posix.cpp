// POSIX folder handle: one descriptor per folder, which every call of the
// handle goes through (the listing reads a duplicate of it, the rest is
// relative to it), and names converted into buffers the handle keeps, so
// that a move costs no allocation and no path lookup beyond the two names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_entry_posix.h"
#include "platform/folder_handle.h"
#include "platform/move_no_replace_posix.h"
#include "platform/name_list_filler.h"
#include "platform/native_path_posix.h"
#include "platform/text.h"
#ifdef __linux__
#include "platform/path_watch_linux.h"
#endif

namespace morwick::platform {
namespace {

FolderId IdOf(const struct stat& info) {
  return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Whether two texts hold the same units: a comparison of their bytes, where
// the string's own compares unit by unit (asked after every move).
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// The byte form of `name`, NUL-terminated, in `buffer` (which only grows);
// null for a name that is no single entry of a folder: empty, "." or "..",
// holding "/" (a path into another folder), or holding U+0000 (the call
// would act on the name cut at that character).
// Asked twice for every move: the name is looked at in its bytes, which
// memchr scans many at a time, where "/" and U+0000 are the bytes '/' and
// '\0' (no other character's UTF-8, nor an escaped byte, holds a byte
// under 0x80) and "." and ".." the bytes themselves.
const char* NativeName(std::u16string_view name, std::string& buffer) {
  if (name.empty()) return nullptr;
  const std::size_t room = name.size() * kMaxEncodedBytesPerUnit + 1;
  if (buffer.size() < room) buffer.resize(room);
  char* const bytes = buffer.data();
  const std::size_t length = PutNative(name, bytes);
  const std::string_view native(bytes, length);
  if (native == "." || native == ".." || std::memchr(bytes, '\0', length) != nullptr ||
      std::memchr(bytes, '/', length) != nullptr) {
    return nullptr;
  }
  bytes[length] = '\0';
  return bytes;
}

// A listing of the open folder `fd` from its start, through a duplicate of
// the descriptor (which shares its position, left at the end by an earlier
// listing: hence the rewind); null when it cannot be made.
DIR* OpenListing(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  DIR* const dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return nullptr;
  }
  rewinddir(dir);
  return dir;
}

struct CloseListing {
  DIR* dir;
  ~CloseListing() { closedir(dir); }
};

// Whether `native` leads to the folder `id` now. The inode number and the
// device do not change with a rename inside the folder, so Linux is asked
// for them as cached (AT_STATX_DONT_SYNC). The path's walk checks each of
// its names as always: a folder moved or replaced on the way is seen.
bool LeadsTo(const std::string& native, const FolderId& id) {
#ifdef STATX_INO
  struct statx cached;
  if (statx(AT_FDCWD, native.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &cached) == 0) {
    if ((cached.stx_mask & STATX_INO) != 0) {
      return FolderId{
                 static_cast<std::uint64_t>(makedev(cached.stx_dev_major, cached.stx_dev_minor)),
                 static_cast<std::uint64_t>(cached.stx_ino)} == id;
    }
  } else if (errno != ENOSYS) {
    return false;
  }
#endif
  struct stat info;
  return stat(native.c_str(), &info) == 0 && IdOf(info) == id;
}

// The names of the move markers in the open folder `fd`, in `markers`.
void ListMarkers(int fd, std::vector<std::string>& markers) {
  markers.clear();
  DIR* const dir = OpenListing(fd);
  if (dir == nullptr) return;
  const CloseListing close_dir{dir};
  while (const dirent* const found = readdir(dir)) {
    if (IsMoveMarkerName(found->d_name)) markers.emplace_back(found->d_name);
  }
}

// The StillAt calls a folder's handle makes by looking its path up before
// it watches the path instead: a folder of a few files never pays for the
// watches.
constexpr int kStillAtCallsBeforeWatching = 8;

}  // namespace

struct FolderHandle::Impl {
  int fd = -1;
  FolderId id;
#ifdef __linux__
  // After a few StillAt calls, the path's changes are watched, so that a
  // path that has not changed costs no lookup of its every name.
  int still_at_calls = 0;
  std::string watched_path;  // the path counted, then watched
  std::u16string watched_as;  // that path as it was asked when the watch began
  PathWatch watch;
#endif
  std::string from;
  std::string to;
  std::u16string name;  // the entry being listed, kept from entry to entry
  // The move markers the last complete listing met, which
  // SettleLeftoverMoves then settles without listing the folder again.
  bool markers_known = false;
  std::vector<std::string> markers;
};

FolderHandle::FolderHandle(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  const auto native = NativePath(folder);
  if (!native) return;
  const int fd = open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0) {
    impl_->fd = fd;
    impl_->id = IdOf(info);
  } else if (fd >= 0) {
    close(fd);
  }
}

FolderHandle::~FolderHandle() {
  if (impl_->fd >= 0) close(impl_->fd);
}

bool FolderHandle::is_open() const { return impl_->fd >= 0; }

std::optional<FolderId> FolderHandle::Id() const {
  if (impl_->fd < 0) return std::nullopt;
  return impl_->id;
}

ListOutcome FolderHandle::ListFiles(std::vector<std::u16string>& names,
                                    std::vector<HiddenEntry>* hidden,
                                    std::vector<std::u16string>* folders) {
  NameListFiller files(names);
  if (hidden != nullptr) hidden->clear();
  if (folders != nullptr) folders->clear();
  impl_->markers.clear();
  impl_->markers_known = false;
  if (impl_->fd < 0) return ListOutcome::kFailed;
  DIR* const dir = OpenListing(impl_->fd);
  if (dir == nullptr) return ListOutcome::kFailed;
  const CloseListing close_dir{dir};
  for (;;) {
    errno = 0;
    const dirent* const found = readdir(dir);
    if (found == nullptr) {
      impl_->markers_known = errno == 0;
      return errno == 0 ? ListOutcome::kComplete : ListOutcome::kFailed;
    }
    if (found->d_name[0] == '.') {  // hidden, "." and ".." among them
      if (IsMoveMarkerName(found->d_name)) impl_->markers.emplace_back(found->d_name);
      if (hidden != nullptr && std::strcmp(found->d_name, ".") != 0 &&
          std::strcmp(found->d_name, "..") != 0) {
        hidden->push_back(
            HiddenEntry{FromNative(found->d_name), EntryIsDirectory(impl_->fd, *found)});
      }
      continue;
    }
    if (EntryIsDirectory(impl_->fd, *found)) {
      if (folders != nullptr) folders->push_back(FromNative(found->d_name));
      continue;
    }
    FromNative(found->d_name, impl_->name);
    files.Add(impl_->name.begin(), impl_->name.end());
  }
}

// The markers are gathered by a whole listing first (the last one, or one
// of their own), and settled after it, which then never meets a name that
// went while it was read.
int FolderHandle::SettleLeftoverMoves() {
  if (impl_->fd < 0) return 0;
  if (!impl_->markers_known) ListMarkers(impl_->fd, impl_->markers);
  impl_->markers_known = false;
  int removed = 0;
  for (const std::string& marker : impl_->markers) {
    const LeftoverMarker done = SettleLeftoverMarker(impl_->fd, marker.c_str());
    if (done == LeftoverMarker::kRemoved) ++removed;
  }
  impl_->markers.clear();
  return removed;
}

MoveError FolderHandle::MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) {
  if (impl_->fd < 0) return MoveError::kFolderNotOpen;
  const char* const from = NativeName(name_from, impl_->from);
  const char* const to = NativeName(name_to, impl_->to);
  if (from == nullptr || to == nullptr) return MoveError::kInvalidName;
  return MoveNoReplaceAt(impl_->fd, from, to);
}

bool FolderHandle::Writable() const {
  return impl_->fd >= 0 && faccessat(impl_->fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool FolderHandle::HeldByAnother(std::u16string_view) { return false; }

bool FolderHandle::HasEntry(std::u16string_view name) { return EntryId(name).has_value(); }

std::optional<FolderId> FolderHandle::EntryId(std::u16string_view name) {
  if (impl_->fd < 0) return std::nullopt;
  const char* const native = NativeName(name, impl_->from);
  struct stat info;
  if (native == nullptr || fstatat(impl_->fd, native, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return IdOf(info);
}

// A path that is watched and has had no change on the way since the last
// call still leads where it led; any other is looked up (LeadsTo). Only
// one path is watched: the one asked kStillAtCallsBeforeWatching times
// running; a change on its way ends the watch.
bool FolderHandle::StillAt(const std::u16string& path) const {
  if (impl_->fd < 0) return false;
#ifdef __linux__
  // The watched path asked again, as a run asks after each of its moves:
  // answered without converting the path, while nothing changed.
  const bool asked_as_watched = impl_->watch.watching() && SameUnits(path, impl_->watched_as);
  if (asked_as_watched && !impl_->watch.Changed()) return true;
#endif
  const auto native = NativePath(path);
  if (!native) return false;
#ifdef __linux__
  std::string_view asked = *native;
  while (asked.size() > 1 && asked.back() == '/') asked.remove_suffix(1);
  if (asked_as_watched || (impl_->watch.watching() && asked == impl_->watched_path)) {
    // Asked as watched, the watch has told a change already above.
    if (!asked_as_watched && !impl_->watch.Changed()) return true;
    // Something changed on the way, which may now go through other
    // folders than those watched: looked up from now on, and watched
    // afresh only after as many askings again.
    impl_->watch.Stop();
    impl_->still_at_calls = 0;
  } else if (!impl_->watch.watching()) {
    if (asked != impl_->watched_path) {
      impl_->watched_path = asked;
      impl_->still_at_calls = 0;
    }
    // Watched first, then looked up: a change after the lookup is an event.
    if (++impl_->still_at_calls == kStillAtCallsBeforeWatching) {
      impl_->watched_as = path;
      impl_->watch.Start(impl_->fd, impl_->watched_path);
    }
  }
  const bool leads = LeadsTo(*native, impl_->id);
  // A watch vouches only for a way that led to the folder when it began.
  if (!leads && impl_->watch.watching()) {
    impl_->watch.Stop();
    impl_->still_at_calls = 0;
  }
  return leads;
#else
  return LeadsTo(*native, impl_->id);
#endif
}

// The kernel's name for the open folder follows it through every rename
// of it or of a folder above it, and is its real path: where `path` leads
// through a link, the two differ.
bool FolderHandle::NamedAt(const std::u16string& path) const {
#ifdef __linux__
  if (impl_->fd < 0) return false;
  auto native = NativePath(path);
  if (!native) return false;
  while (native->size() > 1 && native->back() == '/') native->pop_back();
  const std::string link = "/proc/self/fd/" + std::to_string(impl_->fd);
  // One byte more than the path, so that a longer name is seen as longer.
  std::string name(native->size() + 1, '\0');
  const ssize_t length = readlink(link.c_str(), name.data(), name.size());
  return length >= 0 && static_cast<std::size_t>(length) == native->size() &&
         name.compare(0, native->size(), *native) == 0;
#else
  (void)path;
  return false;
#endif
}

}  // namespace morwick::platform
