// The POSIX no-replace move. Linux renames with renameat2(RENAME_NOREPLACE).
// Where the file system refuses that flag (and outside Linux) the move is
// linkat + unlinkat, which never replace either; rename(2), which replaces an
// existing target, is never called.
//
// A process killed between the link and the unlink leaves one file under
// both names, which is also what a user's own pair of hard links looks
// like. What tells the two apart is a marker the fallback writes before the
// link and removes after the unlink: a hidden file in the same folder,
// ".morwick-move-" and a 64-bit hash of the two names (the same for either
// direction, 30 bytes however long the names are), holding
//
//   "morwick move by link\n" <inode of the file> "\n" <old> NUL <new> NUL
//
// A move that finds its new name taken by the very file of its old name
// looks for that marker. It finishes the move cut short (removes its own old
// name, then the marker) only when the marker's record names exactly these
// two names, in either order, and the inode both names lead to. A user's
// pair has no marker, or one whose record names other names (a collision of
// the hash) or another inode (a marker left by a move killed before its
// link, the names since taken by a pair of the user's): the move fails with
// kTargetExists and both names stay. A record that does not parse is one
// whose writing was cut short, before any link.
//
// The marker is also the lock of the pair: it is held with flock(LOCK_EX)
// from before the record is read until after it is removed, so that two
// processes never act on one pair at once (one finishing the move while the
// other makes it again would leave no name at all). The lock goes with the
// process, so a killed mover never blocks the next; a file system without
// flock is used unlocked. A marker left over (killed before its link, or
// after its unlink) is stale: the next fallback move of the pair takes it
// over, and it blocks nothing else. Since a run lists no hidden file, such
// a marker would stay for good: a run going through a folder settles the
// leftovers in it first (SettleLeftoverMarker), as the move would under the
// same lock. A marker whose record was cut short while it was written names
// no pair, so is never known for one of ours, and stays.
#include "platform/move_no_replace_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/move_by_link.h"

namespace morwick::platform {
namespace {

enum class NoReplaceRename { kMoved, kFailed, kRefused };

NoReplaceRename RenameNoReplace(int folder_fd, const char* from, const char* to, int& error) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kRenameNoReplace = 1;  // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, folder_fd, from, folder_fd, to, kRenameNoReplace) == 0) {
    return NoReplaceRename::kMoved;
  }
  error = errno;
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP) {
    return NoReplaceRename::kRefused;
  }
  return NoReplaceRename::kFailed;
#else
  (void)folder_fd;
  (void)from;
  (void)to;
  error = 0;
  return NoReplaceRename::kRefused;
#endif
}

// The entry `name`, not following a link; nothing (errno set) when there is
// none or it cannot be read.
std::optional<struct stat> EntryAt(int folder_fd, const char* name) {
  struct stat info;
  if (fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr std::string_view kMarkerPrefix = ".morwick-move-";
constexpr std::string_view kRecordHeader = "morwick move by link\n";

// The marker beside `from` (in the folder part of it, if any) for the pair.
std::string MarkerPath(std::string_view from, std::string_view to) {
  const std::string_view first = from < to ? from : to;
  const std::string_view second = from < to ? to : from;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&hash](std::string_view bytes) {
    for (const unsigned char byte : bytes) {
      hash ^= byte;
      hash *= 1099511628211ull;
    }
  };
  mix(first);
  mix(std::string_view("", 1));  // no name holds NUL: the pair reads one way only
  mix(second);
  const std::size_t slash = from.rfind('/');
  std::string path(slash == std::string_view::npos ? std::string_view()
                                                   : from.substr(0, slash + 1));
  path.append(kMarkerPrefix);
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) path.push_back(kHex[(hash >> shift) & 0xF]);
  return path;
}

struct Record {
  std::uint64_t inode = 0;
  std::string_view from;
  std::string_view to;

  bool Names(std::string_view a, std::string_view b) const {
    return (from == a && to == b) || (from == b && to == a);
  }
};

std::string RecordText(std::string_view from, std::string_view to, const struct stat& file) {
  std::string text(kRecordHeader);
  text.append(std::to_string(static_cast<std::uint64_t>(file.st_ino))).push_back('\n');
  text.append(from).push_back('\0');
  text.append(to).push_back('\0');
  return text;
}

// The record in `text`, viewing into it; nothing for anything but a whole
// record.
std::optional<Record> ParseRecord(std::string_view text) {
  if (!text.starts_with(kRecordHeader)) return std::nullopt;
  text.remove_prefix(kRecordHeader.size());
  Record record;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), record.inode);
  if (error != std::errc() || end == text.data() + text.size() || *end != '\n') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  const std::size_t first_end = text.find('\0');
  if (first_end == std::string_view::npos) return std::nullopt;
  record.from = text.substr(0, first_end);
  text.remove_prefix(first_end + 1);
  if (text.empty() || text.back() != '\0' || text.find('\0') != text.size() - 1) {
    return std::nullopt;
  }
  record.to = text.substr(0, text.size() - 1);
  if (record.from.empty() || record.to.empty()) return std::nullopt;
  return record;
}

// Whether `record` is a move cut short as the folder stands: both its names
// lead to its file.
bool CutShort(int folder_fd, const Record& record) {
  const std::string from(record.from);
  const std::string to(record.to);
  const auto a = EntryAt(folder_fd, from.c_str());
  const auto b = EntryAt(folder_fd, to.c_str());
  return a && b && SameFile(*a, *b) && static_cast<std::uint64_t>(a->st_ino) == record.inode;
}

// A pair's marker, locked while `fd` is open.
struct Marker {
  int folder_fd;
  std::string path;
  int fd = -1;

  Marker(int folder, std::string marker_path) : folder_fd(folder), path(std::move(marker_path)) {}
  ~Marker() {
    if (fd >= 0) close(fd);
  }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;

  // Before the lock goes, so that a process waiting for this file finds its
  // name gone and takes the marker then standing there.
  void Remove() const { unlinkat(folder_fd, path.c_str(), 0); }
};

enum class Hold { kHeld, kAbsent, kBusy, kFailed };

// Opens and locks the marker, creating it (empty) if `create`; on kFailed,
// `error` is the errno.
Hold HoldMarker(Marker& marker, bool create, int& error) {
  const int flags =
      (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = openat(marker.folder_fd, marker.path.c_str(), flags, 0644);
    if (fd < 0) {
      error = errno;
      return error == ENOENT && !create ? Hold::kAbsent : Hold::kFailed;
    }
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      error = EEXIST;  // something else holds the marker's name
      return Hold::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      return Hold::kBusy;
    }
    const auto named = EntryAt(marker.folder_fd, marker.path.c_str());
    if (named && SameFile(*named, held)) {
      marker.fd = fd;
      return Hold::kHeld;
    }
    // Removed by its holder before the lock came to us: the marker now at
    // that name (if any) is the one to take.
    close(fd);
  }
  return Hold::kBusy;
}

std::string ReadMarker(int fd) {
  constexpr std::size_t kMost = 3 * 4096 + 64;  // two full paths and the rest
  std::string text(kMost + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  text.resize(got);
  return text;
}

bool WriteMarker(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return false;
  std::size_t put = 0;
  while (put < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + put, text.size() - put, static_cast<off_t>(put));
    if (n > 0) {
      put += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
  }
  return true;
}

enum class Stage { kWhole, kStopAfterLink };

// The move of `from` to `to` while holding the pair's marker: a move cut
// short is finished; otherwise, if `may_link`, the record, the link, the
// unlink and the marker's removal.
MoveError MoveHoldingMarker(const Marker& marker, const char* from, const char* to, bool may_link,
                            Stage stage) {
  const int folder_fd = marker.folder_fd;
  const std::string text = ReadMarker(marker.fd);
  const std::optional<Record> record = ParseRecord(text);
  const bool ours = record && record->Names(from, to);
  if (ours && CutShort(folder_fd, *record)) {
    // Either direction: this move's old name goes, the file keeps its new one.
    if (unlinkat(folder_fd, from, 0) != 0) return MoveErrorFromErrno(errno);
    marker.Remove();
    return MoveError::kNone;
  }
  // A record of another pair may yet be needed by that pair; anything else
  // under the lock is left over and ours to remove.
  const bool foreign = record && !ours;
  const auto give_up = [&](MoveError error) {
    if (!foreign) marker.Remove();
    return error;
  };

  const auto source = EntryAt(folder_fd, from);
  if (!source) return give_up(MoveErrorFromErrno(errno));
  if (EntryAt(folder_fd, to)) return give_up(MoveError::kTargetExists);
  if (errno != ENOENT) return give_up(MoveErrorFromErrno(errno));
  if (!may_link) return give_up(MoveError::kTargetExists);  // the name that was taken went since
  if (foreign && CutShort(folder_fd, *record)) return MoveError::kOther;

  if (!WriteMarker(marker.fd, RecordText(from, to, *source))) {
    return give_up(MoveErrorFromErrno(errno));
  }
  if (linkat(folder_fd, from, folder_fd, to, 0) != 0) {
    const int error = errno;
    marker.Remove();
    return MoveErrorFromErrno(error);
  }
  if (stage == Stage::kStopAfterLink) return MoveError::kNone;
  if (unlinkat(folder_fd, from, 0) != 0) {
    const int error = errno;
    if (error == ENOENT) {  // someone else removed the old name: the file has the new one
      marker.Remove();
      return MoveError::kNone;
    }
    // The old name cannot go: take the new one back (while it is still this
    // file), so the move leaves nothing but what was there before.
    const auto linked = EntryAt(folder_fd, to);
    if (linked && SameFile(*linked, *source)) unlinkat(folder_fd, to, 0);
    marker.Remove();
    return MoveErrorFromErrno(error);
  }
  marker.Remove();
  return MoveError::kNone;
}

// The new name is taken: by the file of the old name after a move cut short
// (finished here), or by anything else (kTargetExists).
MoveError FinishIfCutShort(int folder_fd, const char* from, const char* to) {
  const auto source = EntryAt(folder_fd, from);
  const auto target = EntryAt(folder_fd, to);
  if (!source || !target || !SameFile(*source, *target) || std::string_view(from) == to) {
    return MoveError::kTargetExists;
  }
  Marker marker(folder_fd, MarkerPath(from, to));
  int error = 0;
  switch (HoldMarker(marker, false, error)) {
    case Hold::kHeld:
      return MoveHoldingMarker(marker, from, to, false, Stage::kWhole);
    case Hold::kBusy:
      return MoveError::kInUse;
    case Hold::kAbsent:
    case Hold::kFailed:
      break;
  }
  return MoveError::kTargetExists;
}

MoveError LinkThenUnlink(int folder_fd, const char* from, const char* to, Stage stage) {
  const auto source = EntryAt(folder_fd, from);
  if (!source) return MoveErrorFromErrno(errno);
  if (const auto target = EntryAt(folder_fd, to)) {
    return SameFile(*source, *target) ? FinishIfCutShort(folder_fd, from, to)
                                      : MoveError::kTargetExists;
  }
  if (errno != ENOENT) return MoveErrorFromErrno(errno);
  Marker marker(folder_fd, MarkerPath(from, to));
  int error = 0;
  switch (HoldMarker(marker, true, error)) {
    case Hold::kHeld:
      return MoveHoldingMarker(marker, from, to, true, stage);
    case Hold::kBusy:
      return MoveError::kInUse;
    case Hold::kAbsent:
    case Hold::kFailed:
      break;
  }
  return MoveErrorFromErrno(error);
}

// A name of one entry of the folder: no path into another, not the folder
// itself or its parent.
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Whether the marker held is a file this process's user made, with no name
// but its own: an entry anyone else could have put there is not ours.
bool MadeByUs(const Marker& marker) {
  struct stat info;
  return fstat(marker.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
         info.st_nlink == 1;
}

// The held marker `name`'s record, when it is a whole record of a pair of
// this folder's entries whose marker is `name`.
std::optional<Record> OwnRecord(const std::string& text, std::string_view name) {
  const std::optional<Record> record = ParseRecord(text);
  if (!record || !IsEntryName(record->from) || !IsEntryName(record->to) ||
      record->from == record->to || MarkerPath(record->from, record->to) != name) {
    return std::nullopt;
  }
  return record;
}

}  // namespace

bool IsMoveMarkerName(const char* name) {
  return std::string_view(name).starts_with(kMarkerPrefix);
}

LeftoverMarker SettleLeftoverMarker(int folder_fd, const char* name) {
  if (!IsMoveMarkerName(name)) return LeftoverMarker::kNotOurs;
  // Only a regular file is opened: a device at the name is never touched.
  const auto entry = EntryAt(folder_fd, name);
  if (!entry || !S_ISREG(entry->st_mode)) return LeftoverMarker::kNotOurs;
  Marker marker(folder_fd, name);
  int error = 0;
  switch (HoldMarker(marker, false, error)) {
    case Hold::kHeld:
      break;
    case Hold::kBusy:
      return LeftoverMarker::kInUse;
    case Hold::kAbsent:
    case Hold::kFailed:
      return LeftoverMarker::kNotOurs;
  }
  if (!MadeByUs(marker)) return LeftoverMarker::kNotOurs;
  const std::string text = ReadMarker(marker.fd);
  const std::optional<Record> record = OwnRecord(text, name);
  if (!record) return LeftoverMarker::kNotOurs;
  // A move cut short between its link and its unlink is left to the run's
  // own move of the pair, which finishes it and records it as a move; the
  // marker is what lets that move tell the file's two names from a user's
  // hard links.
  if (CutShort(folder_fd, *record)) return LeftoverMarker::kLeftToItsMove;
  if (unlinkat(folder_fd, name, 0) != 0) return LeftoverMarker::kFailed;
  return LeftoverMarker::kRemoved;
}

MoveError MoveErrorFromErrno(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return MoveError::kTargetExists;
    case ENOENT:
      return MoveError::kSourceMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return MoveError::kDenied;
    case EINVAL:
      return MoveError::kInvalidName;
    case ENAMETOOLONG:
      return MoveError::kNameTooLong;
    case ENOSPC:
    case EDQUOT:
      return MoveError::kNoSpace;
    default:
      return MoveError::kOther;
  }
}

MoveError MoveNoReplaceAt(int folder_fd, const char* from, const char* to) {
  int error = 0;
  switch (RenameNoReplace(folder_fd, from, to, error)) {
    case NoReplaceRename::kMoved:
      return MoveError::kNone;
    case NoReplaceRename::kRefused:
      return LinkThenUnlink(folder_fd, from, to, Stage::kWhole);
    case NoReplaceRename::kFailed:
      // A move cut short on a file system that refuses the flag may meet a
      // rename that takes it (the files were copied with their links, the
      // system was updated): it is finished all the same.
      return error == EEXIST ? FinishIfCutShort(folder_fd, from, to) : MoveErrorFromErrno(error);
  }
  return MoveError::kOther;
}

namespace testing_only {

MoveError MoveByLinkAt(int folder_fd, const char* from, const char* to) {
  return LinkThenUnlink(folder_fd, from, to, Stage::kWhole);
}

MoveError MoveByLink(const std::string& from, const std::string& to) {
  return LinkThenUnlink(AT_FDCWD, from.c_str(), to.c_str(), Stage::kWhole);
}

MoveError LinkWithoutUnlinkAt(int folder_fd, const char* from, const char* to) {
  return LinkThenUnlink(folder_fd, from, to, Stage::kStopAfterLink);
}

}  // namespace testing_only
}  // namespace morwick::platform
