// File operations the runs and the logs need by full path: folder and file
// tests, folder creation, deletion, and whole-file reads. (The runs' move
// goes through FolderHandle.)
// All functions are thread-safe and never throw.
#pragma once

#include <string>

namespace morwick::platform {

bool FolderExists(const std::u16string& path);
bool FileExists(const std::u16string& path);  // any non-directory entry
// Creates `path` with every missing parent; true when it exists afterwards.
bool ForceFolders(const std::u16string& path);
// Deletes a file (not a folder); false when it could not be deleted.
bool RemoveFile(const std::u16string& path);
// Reads the whole file into `bytes`, sharing it with writers; false (and
// `bytes` untouched) when it cannot be opened or read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

}  // namespace morwick::platform
