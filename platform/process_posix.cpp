#include <errno.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"

namespace morwick::platform {

std::u16string ExecutablePath() {
  // readlink does not say whether it cut the name, so grow the buffer until
  // the answer fits with room to spare.
  for (std::size_t size = 256; size <= 65536; size *= 2) {
    std::string buffer(size, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), size);
    if (length < 0) return u"";
    if (static_cast<std::size_t>(length) < size) {
      buffer.resize(static_cast<std::size_t>(length));
      return FromNative(buffer);
    }
  }
  return u"";
}

int ProcessId() { return static_cast<int>(getpid()); }

bool FillClosedStandardDescriptors() {
  bool filled = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself, since those below it are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      filled = false;
    } else if (opened != fd) {
      // Only when something else took a number meanwhile.
      if (dup2(opened, fd) < 0) filled = false;
      close(opened);
    }
  }
  return filled;
}

bool RunsAsRoot() { return geteuid() == 0; }

void ShareHeapsAmongThreads(int arenas) {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, arenas);
#else
  (void)arenas;
#endif
}

std::optional<std::u16string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return FromNative(value);
}

std::u16string UserDatabaseHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return u"";
  }
  return FromNative(found->pw_dir);
}

}  // namespace morwick::platform
