// What file_ops.h offers over the systems' own FileReader.
#include "platform/file_ops.h"

#include <utility>

namespace morwick::platform {

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
  FileReader file;
  if (!file.Open(path)) return false;
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::ptrdiff_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  bytes = std::move(content);
  return true;
}

}  // namespace morwick::platform
