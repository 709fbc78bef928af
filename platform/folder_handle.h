// A folder held open for the moves of one run's folder: the stand-in for
// MoveFileW with two full paths in the same folder, where the folder's path
// is looked up once rather than twice for every file.
//
// POSIX: the folder is opened with O_PATH | O_DIRECTORY (a handle for
// lookups only, needing no read permission), and MoveNoReplace renames
// relative to it with renameat2(RENAME_NOREPLACE); where the file system
// refuses that flag, linkat + unlinkat, which never replace either. A plain
// rename, which replaces an existing target, is never used. Win32: the
// folder's path is kept and MoveFileW gets the two full paths.
//
// A handle whose folder could not be opened fails every move and touches
// nothing. A move fails, with both names as they were, when a file of the
// new name exists, the old one is gone, or either name holds U+0000.
//
// Not thread-safe per object (it keeps conversion buffers between moves);
// separate objects may be used on separate threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morwick::platform {

class FolderHandle {
 public:
  // Opens `folder` (with or without trailing delimiter). is_open() tells
  // whether that worked.
  explicit FolderHandle(const std::u16string& folder);
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  bool is_open() const;
  // Renames the file `name_from` of this folder to `name_to` in the same
  // folder; true when the file now has the new name. Names without folder.
  bool MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morwick::platform
