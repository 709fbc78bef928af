#include "cli/folder_args.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick::cli {

constexpr char16_t kDelimiter = platform::kPathDelimiter;

#ifdef _WIN32
namespace {

std::u16string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::u16string(1, kDelimiter);
  const std::wstring wide = current.wstring();
  return std::u16string(wide.begin(), wide.end());
}

// Neither rooted ("\x", "//server/share") nor on a drive ("C:\x", "C:x").
bool IsRelativeToCurrentFolder(const std::u16string& text) {
  if (!text.empty() && (text[0] == u'\\' || text[0] == u'/')) return false;
  return text.size() < 2 || text[1] != u':';
}

// GetFullPathNameW, which works on the text alone.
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

// Windows' own rules make the path absolute: "/" is a delimiter too, "." and
// ".." go, "\x" is on the current drive, "C:x" under the current folder of
// drive C:, "\\server\share\x" stays a UNC path. A drive's root keeps its
// delimiter ("C:\").
std::u16string PickedFolderPath(const std::string& arg, const std::u16string& current_folder) {
  std::u16string text = platform::FromNative(arg);
  if (IsRelativeToCurrentFolder(text)) {
    text = platform::WithTrailingDelimiter(current_folder) + text;
  }
  std::u16string path = FullPathName(text);
  while (path.size() > 1 && path.back() == kDelimiter && path[path.size() - 2] != u':') {
    path.pop_back();
  }
  return path;
}
#else
namespace {

std::u16string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::u16string(1, kDelimiter);
  return platform::FromNative(current.native());
}

// Appends `part` to the absolute `path`: nothing for "" and ".", and for
// ".." takes the last part away (never the root).
void AppendPart(std::u16string& path, const std::u16string& part) {
  if (part.empty() || part == u".") return;
  if (part == u"..") {
    while (path.size() > 1 && path.back() == kDelimiter) path.pop_back();
    const std::size_t last = path.rfind(kDelimiter);
    if (last != std::u16string::npos) path.erase(last == 0 ? 1 : last);
    return;
  }
  if (path.empty() || path.back() != kDelimiter) path.push_back(kDelimiter);
  path += part;
}

}  // namespace

std::u16string PickedFolderPath(const std::string& arg, const std::u16string& current_folder) {
  const std::u16string text = platform::FromNative(arg);
  std::u16string path;
  std::u16string rest = text;
  if (text.empty() || text[0] != kDelimiter) {
    path = current_folder;
  } else {
    path = std::u16string(1, kDelimiter);
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find(kDelimiter, start);
    if (end == std::u16string::npos) end = rest.size();
    AppendPart(path, rest.substr(start, end - start));
    start = end + 1;
  }
  while (path.size() > 1 && path.back() == kDelimiter) path.pop_back();
  return path;
}
#endif

FolderArgs CheckFolderArgs(const std::vector<std::string>& args) {
  FolderArgs result;
  const std::u16string current = CurrentFolder();
  for (const std::string& arg : args) {
    if (arg.empty()) {
      // Most likely an unset variable in a script; never the current folder.
      result.errors.push_back("'': no such folder");
      continue;
    }
    std::u16string path = PickedFolderPath(arg, current);
    if (platform::FolderExists(path)) {
      result.paths.push_back(std::move(path));
    } else if (platform::FileExists(path)) {
      result.errors.push_back(arg + ": not a folder");
    } else {
      result.errors.push_back(arg + ": no such folder");
    }
  }
  return result;
}

}  // namespace morwick::cli
