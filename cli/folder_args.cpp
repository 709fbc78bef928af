#include "cli/folder_args.h"

#include "cli/messages.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick::cli {

std::u16string PickedFolderPath(const std::string& arg, const std::u16string& current_folder) {
  return platform::FullFolderPath(platform::FromNative(arg), current_folder);
}

FolderArgs CheckFolderArgs(const std::vector<std::string>& args) {
  FolderArgs result;
  const std::u16string current = platform::CurrentFolder();
  for (const std::string& arg : args) {
    if (arg.empty()) {
      // Most likely an unset variable in a script; never the current folder.
      result.errors.push_back(Text(Msg::kEmptyFolderArg));
      continue;
    }
    std::u16string path = PickedFolderPath(arg, current);
    if (platform::FolderExists(path)) {
      result.paths.push_back(std::move(path));
    } else if (platform::FileExists(path)) {
      result.errors.push_back(Text(Msg::kNotAFolder, {arg}));
    } else {
      result.errors.push_back(Text(Msg::kNoSuchFolder, {arg}));
    }
  }
  return result;
}

}  // namespace morwick::cli
