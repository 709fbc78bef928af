// morwick-cli before its run begins: started with standard descriptors
// closed, and the folder walk, which a stop signal ends at once and which a
// terminal watches as it goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"

namespace morwick::testing {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Closed standard descriptors

struct ClosedCase {
  const char* name;
  bool stdin_closed, stdout_closed, stderr_closed;
};
void PrintTo(const ClosedCase& row, std::ostream* os) { *os << row.name; }

class CliClosedDescriptorTest : public ::testing::TestWithParam<ClosedCase> {};

// Started with `>&-` (or `2>&-`), the first day log must not get the
// closed number: the logs hold records alone, and the run is whole.
TEST_P(CliClosedDescriptorTest, LogsHoldOnlyRecordsAndTheRunIsWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a Windows file never takes the place of a closed standard handle";
#endif
  const ClosedCase& row = GetParam();
  TempFolder tree;
  const std::vector<std::string> names = {"a.txt", "b.docx", "sub/c.pdf"};
  for (const std::string& name : names) tree.WriteFile("store/" + name, name);
  tree.WriteFile("store/README");  // no extension: a SKIP line and record
  const std::string logs = tree.Path("logs");

  CliProcess::Options options;
  options.stdin_closed = row.stdin_closed;
  options.stdout_closed = row.stdout_closed;
  options.stderr_closed = row.stderr_closed;
  CliProcess process({"transform", "--yes", "--log-dir", logs, tree.Path("store")}, options);
  ASSERT_EQ(process.Wait(), 0) << process.err();

  EXPECT_EQ(tree.Snapshot("store"),
            (std::set<std::string>{"a^txtcv++", "b^docxcv++", "sub/", "sub/c^pdfcv++", "README"}));
  const DayLogs day_logs = ReadDayLogs(logs);
  EXPECT_EQ(day_logs.general_headers, 1);
  EXPECT_EQ(day_logs.processing_headers, 1);
  // Every line is a record with its stamp: no activity line, summary or
  // complaint of the tool's own among them.
  const std::string record = "^\\[[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}\\][A-Z]:.{20}:.*$";
  for (const std::string& line : day_logs.general) EXPECT_THAT(line, MatchesPattern(record));
  for (const std::string& line : day_logs.processing) EXPECT_THAT(line, MatchesPattern(record));
  std::vector<std::string> processing = WithoutStamps(day_logs.processing);
  std::sort(processing.begin(), processing.end());
  std::vector<std::string> expected = {
      Record('I', "SIIP", tree.Path("store/README")),
      Record('I', "SUCC",
             "[" + tree.Path("store/a.txt") + "] >> [" + tree.Path("store/a^txtcv++") + "]"),
      Record('I', "SUCC",
             "[" + tree.Path("store/b.docx") + "] >> [" + tree.Path("store/b^docxcv++") + "]"),
      Record(
          'I', "SUCC",
          "[" + tree.Path("store/sub/c.pdf") + "] >> [" + tree.Path("store/sub/c^pdfcv++") + "]")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(processing, expected);

  // What still has a place to go went there.
  if (!row.stdout_closed) {
    EXPECT_THAT(process.OutLines(), ::testing::Contains("작업시작"));
  }
  if (!row.stderr_closed) {
    EXPECT_THAT(process.err(), HasSubstr("morwick-cli: moved 3, failed 0"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CliClosedDescriptorTest,
                         ::testing::Values(ClosedCase{"StdoutClosed", false, true, false},
                                           ClosedCase{"StderrClosed", false, false, true},
                                           ClosedCase{"StdoutAndStderrClosed", false, true, true},
                                           ClosedCase{"AllThreeClosed", true, true, true}),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The folder walk

// A tree whose walk takes seconds though it is made in a moment: every
// subfolder of store/ holds links that lead, through a chain of links whose
// targets are each spelled with two thousand "./" parts, to one folder, so
// every look at one of them costs the system a long path resolution.
// store/.chain is hidden, so only the links under store/d* are walked; all
// of them are one folder.
class CliWalkTest : public ::testing::Test {
 protected:
  static constexpr int kFolders = 150;
  static constexpr int kLinksPerFolder = 12;
  static constexpr int kChain = 36;  // links in the chain; the system follows at most 40

  void MakeSlowStore() {
    const std::string pad = [] {
      std::string text;
      for (int i = 0; i < 2000; ++i) text += "./";
      return text;
    }();
    tree_.MakeFolder("store/.chain/end");
    std::string previous = "end";
    for (int k = 0; k < kChain; ++k) {
      const std::string name = "c" + std::to_string(k);
      tree_.MakeLink(pad + previous, "store/.chain/" + name);
      previous = name;
    }
    for (int i = 0; i < kFolders; ++i) {
      const std::string folder = "store/d" + std::to_string(i);
      tree_.MakeFolder(folder);
      for (int j = 0; j < kLinksPerFolder; ++j) {
        tree_.MakeLink("../.chain/" + previous, folder + "/l" + std::to_string(j));
      }
    }
    tree_.WriteFile("store/report.docx", "x");
    tree_.WriteFile("store/d0/a.txt", "x");
  }

  // The folder counts of the listing line's drawings in `err`, in order.
  static std::vector<int> ListingCounts(const std::string& err) {
    std::vector<int> counts;
    const std::regex drawing("listing folders: ([0-9]+) found");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), drawing);
         it != std::sregex_iterator(); ++it) {
      counts.push_back(std::stoi((*it)[1].str()));
    }
    return counts;
  }

  TempFolder tree_;
};

struct WalkStopCase {
  const char* name;
  StopSignal signal;
  std::vector<std::string> command;  // the store and --log-dir follow
};
void PrintTo(const WalkStopCase& row, std::ostream* os) { *os << row.name; }

class CliWalkStopTest : public CliWalkTest, public ::testing::WithParamInterface<WalkStopCase> {};

// A stop signal during the walk ends the tool within a fraction of a second,
// with nothing renamed and no day log even opened; the listing line is
// erased before the last word.
TEST_P(CliWalkStopTest, EndsTheWalkAtOnceAndRenamesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the slow walk is made of symbolic links, which the fixture cannot "
                  "make on Windows (MinGW's create_symlink is not implemented)";
#endif
  MakeSlowStore();
  const std::string logs = tree_.Path("logs");
  std::vector<std::string> args = GetParam().command;
  args.insert(args.end(), {"--log-dir", logs, tree_.Path("store")});
  CliProcess::Options options;
  options.stderr_terminal = true;
  options.stoppable = true;
  CliProcess process(args, options);
  ASSERT_TRUE(process.WaitForStderr("listing folders: ", std::chrono::seconds(30)))
      << "the walk ended before it was shown: " << process.err();

  const Clock::time_point sent = Clock::now();
  ASSERT_TRUE(process.Stop(GetParam().signal));
  const int status = process.Wait(std::chrono::seconds(30));
  const auto answered =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  EXPECT_EQ(status, 130) << process.err();
  EXPECT_LT(answered, 1000) << "milliseconds from the signal to the end";
  EXPECT_THAT(process.err(), MatchesPattern("(\r\x1b\\[Klisting folders: [0-9]+ found)+"
                                            "\r\x1b\\[Kmorwick-cli: stopped; nothing renamed\r\n"));
  const std::vector<int> counts = ListingCounts(process.err());
  ASSERT_FALSE(counts.empty());
  EXPECT_LT(counts.back(), kFolders) << "stopped before the walk's end";
  EXPECT_TRUE(process.out().empty()) << process.out();
  for (const char* name : {"store/report.docx", "store/d0/a.txt"}) {
    EXPECT_TRUE(tree_.Exists(name)) << name;
  }
  for (const char* name : {"store/report^docxcv++", "store/d0/a^txtcv++"}) {
    EXPECT_FALSE(tree_.Exists(name)) << name;
  }
  EXPECT_TRUE(DayLogFiles(logs).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliWalkStopTest,
    ::testing::Values(
        WalkStopCase{"InterruptDryRun", StopSignal::kInterrupt, {"transform", "--dry-run"}},
        WalkStopCase{"TerminateTransform", StopSignal::kTerminate, {"transform", "--yes"}},
        WalkStopCase{"InterruptRestore", StopSignal::kInterrupt, {"restore", "--yes"}}),
    [](const ::testing::TestParamInfo<WalkStopCase>& info) {
      return std::string(info.param.name);
    });

// A walk that lasts shows the count of folders found so far, redrawn in
// place as it grows, and erases it before the run goes on.
TEST_F(CliWalkTest, TerminalShowsTheFoldersFoundSoFarThenErasesTheLine) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the slow walk is made of symbolic links, which the fixture cannot "
                  "make on Windows (MinGW's create_symlink is not implemented)";
#endif
  MakeSlowStore();
  CliProcess::Options options;
  options.stderr_terminal = true;
  CliProcess process(
      {"transform", "--dry-run", "--quiet", "--log-dir", tree_.Path("logs"), tree_.Path("store")},
      options);
  ASSERT_EQ(process.Wait(std::chrono::seconds(120)), 0) << process.err();
  const std::string& err = process.err();
  std::smatch drawings;
  ASSERT_TRUE(std::regex_search(
      err, drawings, std::regex("^(\r\x1b\\[Klisting folders: [0-9]+ found)+\r\x1b\\[K")))
      << err;
  EXPECT_EQ(err.find("listing folders", drawings.length(0)), std::string::npos)
      << "no drawing after the erase: " << err;
  const std::vector<int> counts = ListingCounts(err);
  ASSERT_GE(counts.size(), 2u) << "one drawing every quarter second of a walk of seconds";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LT(counts.front(), counts.back());
  // store, its kFolders subfolders and the one folder all links lead to.
  EXPECT_LE(counts.back(), kFolders + 2);
}

}  // namespace
}  // namespace morwick::testing
