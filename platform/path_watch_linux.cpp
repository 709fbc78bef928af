#include "platform/path_watch_linux.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace morwick::platform {
namespace {

// The file systems whose every change goes through this kernel.
bool IsLocalFileSystem(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kFolderEvents =
    IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB | IN_UNMOUNT | IN_ONLYDIR;
constexpr std::uint32_t kOnTheWayEvents = kFolderEvents | IN_MOVE | IN_CREATE | IN_DELETE;

}  // namespace

PathWatch::~PathWatch() { Stop(); }

void PathWatch::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool PathWatch::Start(int folder_fd, const std::string& native_path) {
  Stop();
  if (native_path.empty() || native_path[0] != '/' || !IsLocalFileSystem(folder_fd)) return false;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  if (inotify_add_watch(fd_, native_path.c_str(), kFolderEvents) < 0) {
    Stop();
    return false;
  }
  // Each folder the path goes through, "/" first, as the path names it: a
  // link on the way is followed to the folder it leads to, and the folder
  // holding the link is watched itself as the prefix before it.
  for (std::size_t end = native_path.find('/', 1); end != std::string::npos;
       end = native_path.find('/', end + 1)) {
    const std::string on_the_way = native_path.substr(0, end);
    if (inotify_add_watch(fd_, on_the_way.c_str(), kOnTheWayEvents) < 0) {
      Stop();
      return false;
    }
  }
  if (native_path != "/" && inotify_add_watch(fd_, "/", kOnTheWayEvents) < 0) {
    Stop();
    return false;
  }
  return true;
}

bool PathWatch::Changed() {
  if (fd_ < 0) return true;
  alignas(inotify_event) char events[4096];
  bool changed = false;
  for (;;) {
    const ssize_t length = read(fd_, events, sizeof events);
    if (length > 0) {
      changed = true;
      continue;
    }
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return changed;
    return true;
  }
}

}  // namespace morwick::platform
