// A stop signal in the middle of a run: the file in hand is finished, the
// run ends as a stop click ends it, and every file is either renamed with
// its records or untouched without any.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"

namespace morwick::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kFolders = 4;
constexpr int kFilesPerFolder = 1500;

// POSIX: SIGINT and SIGTERM; Windows: Ctrl-C and Ctrl-Break.
// `jobs`: the folders run at once; each worker ends after its file in hand.
struct SignalCase {
  const char* name;
  StopSignal signal;
  const char* jobs = "1";
};
void PrintTo(const SignalCase& row, std::ostream* os) { *os << row.name; }

class CliSignalTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    // store/ and store/d1 .. store/d3, each with its files: a run long enough
    // that the signal lands while it goes on.
    for (int folder = 0; folder < kFolders; ++folder) {
      const std::string prefix = folder == 0 ? "store/" : "store/d" + std::to_string(folder) + "/";
      for (int i = 0; i < kFilesPerFolder; ++i) {
        std::string name = prefix + "file" + std::to_string(i) + ".dat";
        tree_.WriteFile(name);
        originals_.push_back(name.substr(6));
      }
    }
  }

  TempFolder tree_;
  std::vector<std::string> originals_;  // relative to store/
};

std::string Transformed(const std::string& name) {
  return name.substr(0, name.size() - 4) + "^datcv++";
}

TEST_P(CliSignalTest, StopsAfterTheFileInHandAndLosesNothing) {
  if (GetParam().signal == StopSignal::kTerminate && RunsUnderWine()) {
    GTEST_SKIP() << "POSIX only: Wine's console passes on Ctrl-C alone (GenerateConsoleCtrlEvent "
                    "refuses Ctrl-Break), so the second stop signal cannot be sent there";
  }
  const std::string store = tree_.Path("store");
  const std::string logs = tree_.Path("logs");
  CliProcess::Options options;
  options.stoppable = true;
  CliProcess process({"transform", "--yes", "--jobs", GetParam().jobs, "--log-dir", logs, store},
                     options);
  ASSERT_TRUE(process.WaitForStdoutLines(1, std::chrono::seconds(30))) << process.err();
  ASSERT_TRUE(process.Stop(GetParam().signal));
  const int status = process.Wait();
  EXPECT_EQ(status, 130) << process.err();
  EXPECT_THAT(process.err(), HasSubstr("stopped"));

  // The end of the activity lines is that of a stop click: seen by the file
  // loop, "작업중지!!!", the folder's count line, "작업중지!!!"; seen only by
  // the folder loop, one "작업중지!!!".
  // With workers, each folder cut short ends "작업중지!!!" and its count
  // line, and the run's own "작업중지!!!" comes last.
  const std::vector<std::string> lines = process.OutLines();
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(lines.back(), "작업중지!!!");
  const std::size_t stops = std::count(lines.begin(), lines.end(), "작업중지!!!");
  const std::size_t workers = std::stoul(GetParam().jobs);
  ASSERT_TRUE(stops >= 1 && stops <= workers + 1) << stops;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "작업중지!!!") continue;
    EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex("[0-9]+건 변형처리"))) << lines[i + 1];
  }

  // Every file has exactly one of its two names; the renamed ones are those
  // with a line and a SUCC record, and no others.
  const std::set<std::string> on_disk = tree_.Snapshot("store");
  std::set<std::string> renamed;
  for (const std::string& name : originals_) {
    const bool plain = on_disk.count(name) != 0;
    const bool moved = on_disk.count(Transformed(name)) != 0;
    EXPECT_NE(plain, moved) << name;
    if (moved) renamed.insert(tree_.Path("store/" + name));
  }
  EXPECT_FALSE(renamed.empty()) << "the file in hand is handled";
  EXPECT_LT(renamed.size(), originals_.size()) << "the run stopped early";

  std::set<std::string> printed;
  for (const std::string& line : lines) {
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".dat") == 0) printed.insert(line);
  }
  EXPECT_EQ(printed, renamed);

  std::set<std::string> recorded;
  const std::regex succ("^I:SUCC {16}:\\[(.*)\\] >> \\[(.*)\\]$");
  for (const std::string& record : WithoutStamps(ReadDayLogs(logs).processing)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, succ)) << record;
    EXPECT_EQ(match[2].str(), Transformed(match[1].str()));
    recorded.insert(match[1].str());
  }
  EXPECT_EQ(recorded, renamed);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(SignalCase{"Interrupt", StopSignal::kInterrupt},
                                           SignalCase{"Terminate", StopSignal::kTerminate},
                                           SignalCase{"InterruptFourAtOnce",
                                                      StopSignal::kInterrupt, "4"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace morwick::testing
