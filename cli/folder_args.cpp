#include "cli/folder_args.h"

#include <filesystem>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick::cli {
namespace {

constexpr char16_t kDelimiter = platform::kPathDelimiter;

// Appends `part` to `path` unless it is empty or ".".
void AppendPart(std::u16string& path, const std::u16string& part) {
  if (part.empty() || part == u".") return;
  if (path.empty() || path.back() != kDelimiter) path.push_back(kDelimiter);
  path += part;
}

std::u16string CurrentFolder() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::u16string(1, kDelimiter);
  return platform::FromNative(current.native());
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
