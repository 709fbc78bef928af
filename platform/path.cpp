#include "platform/path.h"

namespace morwick::platform {
namespace {

// What ends the folder part of a path: Windows counts a drive's ":" too
// ("C:app.exe" is app.exe in the current folder of drive C).
#ifdef _WIN32
constexpr std::u16string_view kFolderEnds = u"\\:";
#else
constexpr std::u16string_view kFolderEnds = u"/";
#endif

}  // namespace

std::u16string WithTrailingDelimiter(std::u16string path) {
  if (path.empty() || path.back() != kPathDelimiter) path.push_back(kPathDelimiter);
  return path;
}

std::size_t FileNameStart(std::u16string_view path) {
  const std::size_t last = path.find_last_of(kFolderEnds);
  return last == std::u16string_view::npos ? 0 : last + 1;
}

}  // namespace morwick::platform
