// POSIX file operations. The move never calls rename(2), which replaces an
// existing target: it is the no-replace move of move_no_replace_posix.h, which
// serves full paths here and names relative to an open folder in
// FolderHandle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_ops.h"
#include "platform/move_no_replace_posix.h"
#include "platform/native_path_posix.h"
#include "platform/testing/move_file.h"

namespace morwick::platform {
namespace {

bool StatPath(const std::u16string& path, struct stat& info) {
  const auto native = NativePath(path);
  return native && stat(native->c_str(), &info) == 0;
}

}  // namespace

namespace testing_only {

bool MoveFileNoReplace(const std::u16string& from, const std::u16string& to) {
  const auto native_from = NativePath(from);
  const auto native_to = NativePath(to);
  if (!native_from || !native_to) return false;
  return MoveNoReplaceAt(AT_FDCWD, native_from->c_str(), native_to->c_str()) == MoveError::kNone;
}

}  // namespace testing_only

bool FolderExists(const std::u16string& path) {
  struct stat info;
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::u16string& path) {
  struct stat info;
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

namespace {

bool MakeFolders(const std::u16string& path, mode_t mode) {
  const auto native = NativePath(path);
  if (!native || native->empty()) return false;
  // Create each prefix that ends before a "/", then the whole path; an
  // existing one is fine, the final test decides.
  for (std::size_t slash = native->find('/', 1); slash != std::string::npos;
       slash = native->find('/', slash + 1)) {
    mkdir(native->substr(0, slash).c_str(), mode);
  }
  mkdir(native->c_str(), mode);
  return FolderExists(path);
}

}  // namespace

bool ForceFolders(const std::u16string& path) { return MakeFolders(path, 0777); }

bool ForcePrivateFolders(const std::u16string& path) { return MakeFolders(path, 0700); }

bool FolderWritable(const std::u16string& path) {
  const auto native = NativePath(path);
  return native && FolderExists(path) &&
         faccessat(AT_FDCWD, native->c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool RemoveFile(const std::u16string& path) {
  const auto native = NativePath(path);
  return native && unlink(native->c_str()) == 0;
}

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

bool FileReader::Open(const std::u16string& path) {
  Close();
  const auto native = NativePath(path);
  if (!native) return false;
  const int fd = open(native->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

std::ptrdiff_t FileReader::Read(char* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

}  // namespace morwick::platform
