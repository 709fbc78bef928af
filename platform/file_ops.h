// File operations the runs and the logs need by full path: folder and file
// tests, folder creation, deletion, and whole-file reads. (The runs' move
// goes through FolderHandle.)
// All functions are thread-safe and never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morwick::platform {

bool FolderExists(const std::u16string& path);
bool FileExists(const std::u16string& path);  // any non-directory entry
// Creates `path` with every missing parent; true when it exists afterwards.
bool ForceFolders(const std::u16string& path);
// As ForceFolders, but every folder it makes is its owner's alone (POSIX:
// mode 0700; Windows: as ForceFolders). Folders already there keep their
// mode.
bool ForcePrivateFolders(const std::u16string& path);
#ifndef _WIN32
// POSIX: whether this process, with its effective rights, may make entries
// in the folder `path`; false when it is no folder.
bool FolderWritable(const std::u16string& path);
#endif
// Deletes a file (not a folder); false when it could not be deleted.
bool RemoveFile(const std::u16string& path);
// Reads the whole file into `bytes`, sharing it with writers; false (and
// `bytes` untouched) when it cannot be opened or read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

// A file read from its start a piece at a time, shared with writers, for a
// file too large to hold whole. Not thread-safe.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path` for reading; false when it cannot be opened.
  bool Open(const std::u16string& path);
  // Up to `size` more bytes into `buffer`: the number read, 0 at the end,
  // -1 when the file cannot be read (or is not open).
  std::ptrdiff_t Read(char* buffer, std::size_t size);

 private:
  void Close();
  std::intptr_t handle_ = -1;  // the file descriptor (POSIX) or HANDLE (Windows); -1: none
};

}  // namespace morwick::platform
