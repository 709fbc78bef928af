// morwick-cli before its run begins: started with standard descriptors
// closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"

namespace morwick::testing {
namespace {

using ::testing::HasSubstr;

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

}  // namespace
}  // namespace morwick::testing
