#include <unistd.h>

#include <string>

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

}  // namespace morwick::platform
