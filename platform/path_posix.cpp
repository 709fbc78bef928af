// POSIX folder paths: made absolute on the text alone, with ".." taking
// away the part before it as Windows does, so that both systems give a
// folder argument the same meaning.
#include <filesystem>
#include <system_error>

#include "platform/path.h"
#include "platform/text.h"

namespace morwick::platform {
namespace {

// Appends `part` to the absolute `path`: nothing for "" and ".", and for
// ".." takes the last part away (never the root).
void AppendPart(std::u16string& path, const std::u16string& part) {
  if (part.empty() || part == u".") return;
  if (part == u"..") {
    while (path.size() > 1 && path.back() == kPathDelimiter) path.pop_back();
    const std::size_t last = path.rfind(kPathDelimiter);
    if (last != std::u16string::npos) path.erase(last == 0 ? 1 : last);
    return;
  }
  if (path.empty() || path.back() != kPathDelimiter) path.push_back(kPathDelimiter);
  path += part;
}

}  // namespace

std::u16string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::u16string(1, kPathDelimiter);
  return FromNative(current.native());
}

std::u16string FullFolderPath(const std::u16string& text, const std::u16string& current_folder) {
  std::u16string path;
  if (text.empty() || text[0] != kPathDelimiter) {
    path = current_folder;
  } else {
    path = std::u16string(1, kPathDelimiter);
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(kPathDelimiter, start);
    if (end == std::u16string::npos) end = text.size();
    AppendPart(path, text.substr(start, end - start));
    start = end + 1;
  }
  while (path.size() > 1 && path.back() == kPathDelimiter) path.pop_back();
  return path;
}

}  // namespace morwick::platform
