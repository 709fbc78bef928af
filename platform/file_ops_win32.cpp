// Win32 file operations. MoveFileW without flags never replaces an existing
// target and, within one folder, never copies.
#include <windows.h>

#include "platform/file_ops.h"
#include "platform/testing/move_file.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {
namespace {

// Tests for files and folders, creates folder chains, moves and deletes files, and reads a file in
// sequence, reporting failure only through return values. A path that WidePath rejects gives false
// before any system call. Both existence tests share one attribute lookup, where a missing path
// and an unreadable one look alike, so both answer false. FileReader stores its handle as an
// integer, -1 meaning closed, and reads only after a successful Open.
DWORD AttributesOf(const std::u16string& path) {
  const auto wide = WidePath(path);
  return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

namespace testing_only {

bool MoveFileNoReplace(const std::u16string& from, const std::u16string& to) {
  const auto wide_from = WidePath(from);
  const auto wide_to = WidePath(to);
  return wide_from && wide_to && MoveFileW(wide_from->c_str(), wide_to->c_str()) != 0;
}

}  // namespace testing_only

bool FolderExists(const std::u16string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::u16string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceFolders(const std::u16string& path) {
  const auto wide = WidePath(path);
  if (!wide || wide->empty()) return false;
  // Each prefix that ends before a delimiter, then the whole path; the drive
  // or share prefixes fail to be created and are simply passed over.
  for (std::size_t end = wide->find_first_of(L"\\/", 1); end != std::wstring::npos;
       end = wide->find_first_of(L"\\/", end + 1)) {
    // The result is ignored because a prefix that already exists fails too. For C:\a\b the loop
    // tries C: and C:\a, and the call after it the whole path.
    CreateDirectoryW(wide->substr(0, end).c_str(), nullptr);
  }
  CreateDirectoryW(wide->c_str(), nullptr);
  // Success is judged by what exists now, so an existing folder counts and a file of that name
  // does not.
  return FolderExists(path);
}

bool ForcePrivateFolders(const std::u16string& path) { return ForceFolders(path); }

bool RemoveFile(const std::u16string& path) {
  const auto wide = WidePath(path);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  // Makes a repeated Close, or the destructor after one, do nothing.
  handle_ = -1;
}

bool FileReader::Open(const std::u16string& path) {
  // A failed Open therefore leaves the reader closed, not on its earlier file.
  Close();
  const auto wide = WidePath(path);
  if (!wide) return false;
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

// Gives the bytes read, 0 at the end of the file, or -1 on an error or a closed reader. One call
// reads at most 1 GiB, so a larger request needs a loop.
std::ptrdiff_t FileReader::Read(char* buffer, std::size_t size) {
  if (handle_ == -1) return -1;
  // ReadFile counts in DWORD.
  const DWORD wanted = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, wanted, &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace morwick::platform
