// Win32 folder paths: GetFullPathNameW, which works on the text alone,
// after a path relative to the current folder has been put under the one
// given.
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/path.h"

namespace morwick::platform {
namespace {

// Neither rooted ("\x", "//server/share") nor on a drive ("C:\x", "C:x").
bool IsRelativeToCurrentFolder(const std::u16string& text) {
  if (!text.empty() && (text[0] == u'\\' || text[0] == u'/')) return false;
  return text.size() < 2 || text[1] != u':';
}

std::u16string FullPathName(const std::u16string& text) {
  const std::wstring wide(text.begin(), text.end());
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return text;  // left as given: it names no folder
    if (length < full.size()) return std::u16string(full.begin(), full.begin() + length);
    full.resize(length);
  }
}

}  // namespace

std::u16string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::u16string(1, kPathDelimiter);
  const std::wstring wide = current.wstring();
  return std::u16string(wide.begin(), wide.end());
}

std::u16string FullFolderPath(const std::u16string& text, const std::u16string& current_folder) {
  std::u16string path = FullPathName(
      IsRelativeToCurrentFolder(text) ? WithTrailingDelimiter(current_folder) + text : text);
  while (path.size() > 1 && path.back() == kPathDelimiter && path[path.size() - 2] != u':') {
    path.pop_back();
  }
  return path;
}

}  // namespace morwick::platform
