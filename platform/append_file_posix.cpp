// POSIX appending writer: O_APPEND makes each write(2) land at the end of the
// file as one piece, also when another process appends to the same file.
//
// A record goes out in one write(2). Should the system take only a part of
// it (a full disk, the file size limit), the part is cut off again with
// ftruncate, but only while the file still ends exactly where that write
// ended: then the bytes at its end are this write's, and no other appender's
// data can be cut. The rest is not sent after it, since a second write could
// land behind another appender's line. Every kDeletedFileCheckInterval-th
// record asks whether the file lost its last name: a deleted day file is
// told within that many records. On Linux, a file on a local file system
// opened on the main thread is watched for that (PathWatch): the asking is
// then a load, and an fstat only after a change of the file's attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"
#include "platform/native_path_posix.h"

#ifdef __linux__
#include "platform/path_watch_linux.h"
#endif

namespace morwick::platform {
namespace {

// O_NOFOLLOW refuses a symbolic link at the path (ELOOP) instead of writing
// through it; O_NONBLOCK keeps a FIFO from stopping the open until some
// reader comes. O_RDWR lets the last byte be read (EndsMidLine).
constexpr int kOpenFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

class PosixAppendFile final : public AppendFile {
 public:
  ~PosixAppendFile() override { Close(); }

  bool Open(const std::u16string& path) override {
    Close();
    const auto native = NativePath(path);
    if (!native) return false;
    int fd = open(native->c_str(), O_RDWR | kOpenFlags, 0644);
    bool readable = true;
    if (fd < 0 && errno == EACCES) {
      fd = open(native->c_str(), O_WRONLY | kOpenFlags, 0644);
      readable = false;
    }
    if (fd < 0) return false;
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    // Only a regular file is a day file; the writes that follow may block
    // as writes to a file do.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      close(fd);
      return false;
    }
    fd_ = fd;
    writes_to_check_ = 1;
    WatchForDeletion();
    id_ =
        FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    ends_mid_line_ = false;
    if (readable && info.st_size > 0) {
      char last = '\n';
      ends_mid_line_ = pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n';
    }
    return true;
  }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    if (bytes.empty()) return true;
    ssize_t written;
    do {
      written = write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return false;
    if (static_cast<std::size_t>(written) < bytes.size()) {
      CutOff(static_cast<off_t>(written));
      return false;
    }
    if (--writes_to_check_ > 0) return true;
    writes_to_check_ = kDeletedFileCheckInterval;
    return StillNamed();
  }

  void Close() override {
#ifdef __linux__
    deletion_watch_.Stop();
    watch_vouches_ = false;
#endif
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    id_.reset();
    ends_mid_line_ = false;
  }

  bool EndsMidLine() const override { return ends_mid_line_; }
  std::optional<FolderId> Id() const override { return id_; }

 private:
  // Removes the `count` bytes the last write appended, when they are still
  // the last bytes of the file. With O_APPEND the file offset is the end of
  // what that write put there.
  void CutOff(off_t count) {
    if (count <= 0) return;
    const off_t end = lseek(fd_, 0, SEEK_CUR);
    struct stat info {};
    if (end < count || fstat(fd_, &info) != 0 || info.st_size != end) return;
    while (ftruncate(fd_, end - count) != 0 && errno == EINTR) {
    }
  }

  // The watch's events are signalled to the thread that starts it, which
  // must outlive the file: the main thread does, a worker that reopens a
  // day file may not. Other threads' writes see the mark the signal sets
  // as soon as it is handled.
  void WatchForDeletion() {
#ifdef __linux__
    watch_vouches_ = false;
    if (gettid() != getpid() || !deletion_watch_.StartOnFile(fd_) || !deletion_watch_.signalled()) {
      deletion_watch_.Stop();
    }
#endif
  }

  // A file without a name keeps what it is given until it is closed, and
  // then it is gone: the record is as lost as if the write had failed.
  // The watch vouches for the file only once an fstat after its start
  // found the file named; after an event that was no deletion (a chmod, a
  // touch) the file is watched afresh before the fstat, so that a deletion
  // after it is an event of the new watch.
  bool StillNamed() {
#ifdef __linux__
    if (watch_vouches_) {
      if (!deletion_watch_.Changed()) return true;
      WatchForDeletion();
    }
#endif
    struct stat info {};
    const bool named = fstat(fd_, &info) != 0 || info.st_nlink > 0;
#ifdef __linux__
    watch_vouches_ = named && deletion_watch_.watching();
#endif
    return named;
  }

  int fd_ = -1;
#ifdef __linux__
  PathWatch deletion_watch_;
  bool watch_vouches_ = false;  // see StillNamed
#endif
  int writes_to_check_ = 1;  // writes until the next check for a deleted file
  std::optional<FolderId> id_;
  bool ends_mid_line_ = false;
};

}  // namespace

std::unique_ptr<AppendFile> NewAppendFile() { return std::make_unique<PosixAppendFile>(); }

}  // namespace morwick::platform
