// File operations the runs and the logs need: the no-replace move, folder
// and file tests, folder creation, deletion, and whole-file reads.
// All functions are thread-safe and never throw.
#pragma once

#include <string>

namespace morwick::platform {

// The stand-in for MoveFileW as the runs use it: renames `from` to `to`
// (both in the same folder). Returns true when the file now has the new
// name. Never replaces an existing `to` and never copies: Linux uses
// renameat2(RENAME_NOREPLACE), and where the file system refuses that flag,
// link(2) + unlink(2) with the marker of move_by_link_posix.cpp beside them;
// where neither works the move fails and both names are as they were.
bool MoveFileNoReplace(const std::u16string& from, const std::u16string& to);

bool FolderExists(const std::u16string& path);
bool FileExists(const std::u16string& path);  // any non-directory entry
// Creates `path` with every missing parent; true when it exists afterwards.
bool ForceFolders(const std::u16string& path);
// Deletes a file (not a folder); false when it could not be deleted.
bool DeleteFileAt(const std::u16string& path);
// Reads the whole file into `bytes`, sharing it with writers; false (and
// `bytes` untouched) when it cannot be opened or read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

}  // namespace morwick::platform
