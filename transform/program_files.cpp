#include "transform/program_files.h"

#include "platform/path.h"
#include "platform/process.h"

namespace morwick {
namespace {

#ifdef _WIN32
// Beside the executable, as the Windows release unpacks: the list of
// packaging/windows/release-files.txt, which the package script checks the
// zip against, so that a file added to the release is never left out here.
constexpr const char16_t* kReleaseFiles[] = {
#include "transform/release_files.inc"
};
#endif

}  // namespace

std::vector<std::u16string> RunningProgramFiles() {
  const std::u16string executable = platform::ExecutablePath();
  if (executable.empty()) return {};
  std::vector<std::u16string> files{executable};
#ifdef _WIN32
  const std::u16string folder = executable.substr(0, platform::FileNameStart(executable));
  for (const char16_t* name : kReleaseFiles) files.push_back(folder + name);
#endif
  return files;
}

}  // namespace morwick
