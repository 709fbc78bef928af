// POSIX directory enumeration over opendir/readdir. The entry type comes from
// d_type (dir_entry_posix.h), so a link counts as a directory exactly when it
// leads to one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dir_enum.h"
#include "platform/dir_entry_posix.h"
#include "platform/name_pattern.h"
#include "platform/native_path_posix.h"

namespace morwick::platform {

struct DirEnumerator::Impl {
  DIR* dir = nullptr;
  bool finished = false;
  std::u16string pattern;
  std::u16string name;  // the entry being looked at, kept from entry to entry
};

DirEnumerator::DirEnumerator(const std::u16string& folder, const std::u16string& pattern)
    : impl_(std::make_unique<Impl>()) {
  impl_->pattern = pattern;
  if (const auto native = NativePath(folder)) impl_->dir = opendir(native->c_str());
}

DirEnumerator::~DirEnumerator() {
  if (impl_->dir != nullptr) closedir(impl_->dir);
}

bool DirEnumerator::is_open() const { return impl_->dir != nullptr; }

bool DirEnumerator::Next(DirEntry& entry) {
  while (impl_->dir != nullptr && !impl_->finished) {
    const dirent* found = readdir(impl_->dir);
    if (found == nullptr) {  // the end of the folder, or an error: both finish
      impl_->finished = true;
      return false;
    }
    // Decoded into the kept buffer and copied into `entry.name`, whose own
    // storage a caller that keeps `entry` reuses: no allocation per entry.
    std::u16string& name = impl_->name;
    FromNative(found->d_name, name);
    if (!MatchesNamePattern(name, impl_->pattern)) continue;
    entry.hidden = !name.empty() && name.front() == u'.';
    entry.directory = EntryIsDirectory(dirfd(impl_->dir), *found);
    entry.name.assign(name);
    return true;
  }
  return false;
}

std::optional<FolderId> GetFolderId(const std::u16string& path) {
  const auto native = NativePath(path);
  struct stat info;
  if (!native || stat(native->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FolderId> GetFolderIdNotFollowingLink(const std::u16string& path) {
  auto native = NativePath(path);
  if (!native) return std::nullopt;
  // A trailing "/" would make lstat follow a link to a folder.
  while (native->size() > 1 && native->back() == '/') native->pop_back();
  struct stat info;
  if (lstat(native->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace morwick::platform
