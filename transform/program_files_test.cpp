// The running program's own files: the executable, and on Windows every file
// the release puts beside it (packaging/windows/release-files.txt), each as a
// full path in the executable's folder with Windows' delimiter.
#include "transform/program_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/process.h"

namespace morwick {
namespace {

TEST(ProgramFilesTest, TheExecutableComesFirst) {
  const std::u16string executable = platform::ExecutablePath();
  ASSERT_FALSE(executable.empty());
  const std::vector<std::u16string> files = RunningProgramFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front(), executable);
}

#ifdef _WIN32
// What the zip unpacks beside the programs; a file in translations\ keeps
// its folder, written with a backslash.
TEST(ProgramFilesTest, EveryReleaseFileBesideTheExecutable) {
  const std::u16string executable = platform::ExecutablePath();
  const std::u16string folder = executable.substr(0, platform::FileNameStart(executable));
  std::vector<std::u16string> expected{executable};
  for (const char16_t* name : {u"Morwick.exe", u"morwick-cli.exe", u"README.txt", u"LICENSE.txt",
                               u"THIRD-PARTY-NOTICES.txt", u"translations\\qtbase_ko.qm"}) {
    expected.push_back(folder + name);
  }
  EXPECT_EQ(RunningProgramFiles(), expected);
}
#else
TEST(ProgramFilesTest, OnlyTheExecutableOutsideWindows) {
  EXPECT_EQ(RunningProgramFiles(), std::vector<std::u16string>{platform::ExecutablePath()});
}
#endif

}  // namespace
}  // namespace morwick
