// POSIX appending writer: O_APPEND makes each write(2) land at the end of the
// file as one piece, also when another process appends to the same file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"
#include "platform/native_path_posix.h"

namespace morwick::platform {
namespace {

class PosixAppendFile final : public AppendFile {
 public:
  ~PosixAppendFile() override { Close(); }

  bool Open(const std::u16string& path) override {
    Close();
    const auto native = NativePath(path);
    if (!native) return false;
    fd_ = open(native->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }

  // One write(2) normally carries everything; should the system take only a
  // part, the rest follows so that no byte is lost.
  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<AppendFile> NewAppendFile() { return std::make_unique<PosixAppendFile>(); }

}  // namespace morwick::platform
