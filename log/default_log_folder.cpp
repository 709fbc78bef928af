#include "log/default_log_folder.h"

#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"

namespace morwick {
namespace {

bool IsAbsolute(const std::optional<std::u16string>& path) {
  return path && !path->empty() && path->front() == u'/';
}

std::u16string WithSlash(std::u16string path) {
  if (path.empty() || path.back() != u'/') path += u'/';
  return path;
}

}  // namespace

LogFolderChoice ChooseLogFolder(const LogFolderFacts& facts) {
  if (facts.root) {
    // Root never takes a folder from the environment, which sudo may have
    // passed on from the user, and never writes into an installed bin
    // folder, which root could.
    if (facts.installed || !facts.program_folder_writable) return {kRootLogFolder, true};
    return {};
  }
  if (facts.program_folder_writable) return {};
  std::u16string state_home;
  if (IsAbsolute(facts.xdg_state_home)) {
    state_home = *facts.xdg_state_home;
  } else if (IsAbsolute(facts.home)) {
    state_home = WithSlash(*facts.home) + u".local/state";
  } else if (IsAbsolute(facts.user_database_home)) {
    state_home = WithSlash(facts.user_database_home) + u".local/state";
  } else {
    // No home to write into: the folder beside the program, which the run
    // then refuses by name.
    return {};
  }
  return {WithSlash(state_home) + u"morwick/LogFiles/", true};
}

bool IsInstalledLayout(const std::u16string& program_folder) {
  const std::u16string folder = WithSlash(program_folder);
  constexpr std::u16string_view kBin = u"/bin/";
  if (folder.size() < kBin.size() ||
      folder.compare(folder.size() - kBin.size(), kBin.size(), kBin) != 0) {
    return false;
  }
  return platform::FolderExists(folder + u"../share/doc/morwick");
}

LogFolderChoice DefaultLogFolder() {
#ifdef _WIN32
  return {};
#else
  const std::u16string executable = platform::ExecutablePath();
  LogFolderFacts facts;
  facts.program_folder = executable.substr(0, platform::FileNameStart(executable));
  facts.program_folder_writable = platform::FolderWritable(facts.program_folder);
  facts.installed = IsInstalledLayout(facts.program_folder);
  facts.root = platform::RunsAsRoot();
  facts.xdg_state_home = platform::EnvironmentVariable("XDG_STATE_HOME");
  facts.home = platform::EnvironmentVariable("HOME");
  facts.user_database_home = platform::UserDatabaseHome();
  return ChooseLogFolder(facts);
#endif
}

}  // namespace morwick
