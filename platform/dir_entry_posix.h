// Whether a directory entry counts as a directory for the listings: a
// directory, or a symbolic link that leads to one. The type comes from
// d_type; only DT_UNKNOWN and DT_LNK cost an fstatat on the open folder.
// Shared by DirEnumerator and FolderHandle, so that both list alike.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace morwick::platform {

inline bool EntryLeadsToDirectory(int folder_fd, const dirent& entry) {
  struct stat info;
  if (fstatat(folder_fd, entry.d_name, &info, 0) == 0) return S_ISDIR(info.st_mode);
  // A dangling link is no directory; an entry of unknown type that cannot be
  // followed may still be one itself.
  if (entry.d_type == DT_UNKNOWN &&
      fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return S_ISDIR(info.st_mode);
  }
  return false;
}

inline bool EntryIsDirectory(int folder_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return true;
    case DT_LNK:
    case DT_UNKNOWN:
      return EntryLeadsToDirectory(folder_fd, entry);
    default:
      return false;
  }
}

}  // namespace morwick::platform
