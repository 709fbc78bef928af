// CliHost in-process: what a pump does with a stop signal, what AddLog
// prints and what a run over the host records, and the outcome counts.
#include "cli/cli_host.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>

#include "platform/testing/win32_calls.h"
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/faulty_append_file.h"
#include "platform/text.h"
#include "tests/cli_process.h"
#include "tests/cli_tree.h"
#include "transform/folder_list.h"

namespace morwick::cli {
namespace {

#ifdef _WIN32
int MakePipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY); }
int ReadSome(int fd, char* buffer, unsigned size) { return _read(fd, buffer, size); }
int CloseFd(int fd) { return _close(fd); }
#else
int MakePipe(int fds[2]) { return pipe(fds); }
int ReadSome(int fd, char* buffer, unsigned size) {
  return static_cast<int>(read(fd, buffer, size));
}
int CloseFd(int fd) { return close(fd); }
#endif

using testing::ReadDayLogs;
using testing::Record;
using testing::TempFolder;
using testing::WithoutStamps;

class CliHostTest : public ::testing::Test {
 protected:
  CliHostTest() {
    TLogFile::Environment environment;
    environment.log_folder = tree_.Text("logs") + u"/";
    general_.emplace(lgInfomation, u"", environment);
  }

  TempFolder tree_;
  std::optional<TLogFile> general_;
  TargetFolderList folders_;
};

// The run clears the stop request right after its first line; a signal that
// came before must still stop it at the next pump.
TEST_F(CliHostTest, AStopSignalIsNeverDiscarded) {
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);
  InstallStopSignals();
  host.PumpEvents();
  EXPECT_FALSE(share.stop().Requested());

  ASSERT_TRUE(testing::InterruptThisProcess([] { return StopSignalled(); }));
  EXPECT_FALSE(share.stop().Requested()) << "seen only in a pump, as a click is";
  host.PumpEvents();
  EXPECT_TRUE(share.stop().Requested());
  share.stop().Clear();
  EXPECT_FALSE(share.stop().Requested());
  host.PumpEvents();
  EXPECT_TRUE(share.stop().Requested());
  ForgetStopSignalForTests();
}

// What a pipe got once its writing end is closed.
std::string Drain(int fds[2]) {
  CloseFd(fds[1]);
  std::string bytes;
  char buffer[256];
  for (int n; (n = ReadSome(fds[0], buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  CloseFd(fds[0]);
  return bytes;
}

// The printed bytes are UTF-8 (on POSIX a name's own bytes). The host only
// prints: the line's record is the run's to write.
TEST_F(CliHostTest, AddLogPrintsTheLinesBytesAndRecordsNothing) {
#ifdef _WIN32
  const std::u16string name = u"C:\\srv\\보고서.txt";
  const std::string name_bytes = "C:\\srv\\보고서.txt";
#else
  // A byte escape goes out as the byte it stands for.
  const std::u16string name = platform::FromNative("/srv/\xff.txt");
  const std::string name_bytes = "/srv/\xff.txt";
#endif
  int fds[2];
  ASSERT_EQ(MakePipe(fds), 0);
  {
    LineOutput out(fds[1], true);
    CliRunShare share(&out, nullptr, false);
    CliHost host(share);
    host.AddLog(u"작업시작");
    host.AddLog(name);
  }
  EXPECT_EQ(Drain(fds), "작업시작\n" + name_bytes + "\n");
  EXPECT_TRUE(ReadDayLogs(tree_.Path("logs")).general.empty());
}

// A worker's host prints a folder's lines only when the folder is done, and
// then exactly as a host that prints each line at once would have: the file
// lines are kept without the folder's path, which must come back whole.
struct GatheredCase {
  const char* label;
  std::vector<std::u16string> first_folder;
  std::vector<std::u16string> second_folder;
};
void PrintTo(const GatheredCase& row, std::ostream* os) { *os << row.label; }

class CliHostGatheredTest : public CliHostTest,
                            public ::testing::WithParamInterface<GatheredCase> {};

std::string AsPrinted(const std::vector<std::u16string>& lines) {
  std::string bytes;
  for (const std::u16string& line : lines) bytes += platform::ToNative(line) + "\n";
  return bytes;
}

TEST_P(CliHostGatheredTest, PrintsEachFoldersLinesWholeWhenItIsDone) {
  const GatheredCase& row = GetParam();
  // The temporary folder's path is plain ASCII on every system.
  std::FILE* file = std::fopen((tree_.root() / "printed").string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    LineOutput out(fileno(file), true);
    CliRunShare share(&out, nullptr, false);
    CliHost host(share, true);
    for (const std::u16string& line : row.first_folder) host.AddLog(line);
    EXPECT_EQ(tree_.ReadFile("printed"), "") << "printed before the folder was done";
    host.FolderDone();
    EXPECT_EQ(tree_.ReadFile("printed"), AsPrinted(row.first_folder));
    for (const std::u16string& line : row.second_folder) host.AddLog(line);
    EXPECT_EQ(tree_.ReadFile("printed"), AsPrinted(row.first_folder));
    host.FolderDone();
  }
  std::fclose(file);
  EXPECT_EQ(tree_.ReadFile("printed"), AsPrinted(row.first_folder) + AsPrinted(row.second_folder));
}

#ifdef _WIN32
#define MORWICK_SRV u"C:\\srv\\"
#else
#define MORWICK_SRV u"/srv/"
#endif

INSTANTIATE_TEST_SUITE_P(
    Rows, CliHostGatheredTest,
    ::testing::Values(
        GatheredCase{
            "FileLinesAfterTheFoldersPath",
            {MORWICK_SRV u"보관함" + std::u16string(1, platform::kPathDelimiter),
             MORWICK_SRV u"보관함" + std::u16string(1, platform::kPathDelimiter) + u"보고서.hwp",
             MORWICK_SRV u"보관함" + std::u16string(1, platform::kPathDelimiter) +
                 u"\U0001F600.txt",
             u"2건 변형처리"},
            {MORWICK_SRV u"b" + std::u16string(1, platform::kPathDelimiter),
             MORWICK_SRV u"b" + std::u16string(1, platform::kPathDelimiter) + u"a.dat",
             u"1건 변형처리"}},
        // The path is kept once; a line that is only the path again still
        // prints it.
        GatheredCase{"ThePathAgain",
                     {MORWICK_SRV, MORWICK_SRV, MORWICK_SRV u"a.dat"},
                     {MORWICK_SRV u"a.dat", MORWICK_SRV}},
        // Lines of another folder, and lines shorter than the path.
        GatheredCase{"LinesWithoutThePath",
                     {MORWICK_SRV u"a" + std::u16string(1, platform::kPathDelimiter),
                      MORWICK_SRV u"ab.dat", u"x", MORWICK_SRV u"a"},
                     {u"작업시작", u"작업시작" + std::u16string(MORWICK_SRV)}},
        // A first line that is no folder's path is not a prefix of the
        // others: here it ends in half of a surrogate pair, which a later
        // line completes.
        GatheredCase{"AFirstLineThatIsNoPath",
                     {MORWICK_SRV u"a\xD83D", MORWICK_SRV u"a\xD83D\xDE00.txt"},
                     {MORWICK_SRV u"a\xD83D\xDE00.txt"}}),
    [](const ::testing::TestParamInfo<GatheredCase>& info) {
      return std::string(info.param.label);
    });

// A run over the host prints each activity line once and records each in
// the general log, in the same order, sent by the tool.
TEST_F(CliHostTest, ARunPrintsEachLineAndRecordsItUnderTheToolsName) {
  tree_.WriteFile("store/보고서.hwp");
  AddFolderTree(folders_, tree_.Text("store"));
  TLogFile::Environment environment;
  environment.log_folder = tree_.Text("logs") + platform::kPathDelimiter;
  TLogFile processing(lgInfomation, u"처리결과", environment);
  const std::string folder = platform::ToUtf8(tree_.Text("store") + platform::kPathDelimiter);
  const std::vector<std::string> lines = {"작업시작", folder, folder + "보고서.hwp", "1건 변형처리"};
  int fds[2];
  ASSERT_EQ(MakePipe(fds), 0);
  {
    LineOutput out(fds[1], true);
    CliRunShare share(&out, nullptr, false);
    CliHost host(share);
    RunFolders(CliRunInput(RunDirection::kTransform, folders_, share), host,
               RunLogs{*general_, processing});
  }
  std::string printed;
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    printed += platform::ToNative(platform::FromUtf8(line)) + "\n";
    records.push_back(Record('I', "TMorwickCli", line));
  }
  EXPECT_EQ(Drain(fds), printed);
  EXPECT_EQ(WithoutStamps(ReadDayLogs(tree_.Path("logs")).general), records);
}

TEST_F(CliHostTest, CountsEachOutcome) {
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);
  for (FileOutcome outcome :
       {FileOutcome::kMoved, FileOutcome::kMoved, FileOutcome::kMoveFailed, FileOutcome::kSkipped,
        FileOutcome::kRaised, FileOutcome::kSkipped, FileOutcome::kSkipped}) {
    host.FileHandled(outcome, u"a", u"b", platform::MoveError::kNone);
  }
  EXPECT_EQ(host.tally().moved, 2);
  EXPECT_EQ(host.tally().move_failed, 1);
  EXPECT_EQ(host.tally().skipped, 3);
  EXPECT_EQ(host.tally().raised, 1);
}

// Each failed move is said on standard error with its reason, the path on
// one line whatever its name holds; nothing else is said of other outcomes.
TEST_F(CliHostTest, EachFailedMoveIsSaidWithItsReason) {
  const struct {
    platform::MoveError error;
    const char* reason;
  } rows[] = {
      {platform::MoveError::kTargetExists, "the new name is taken"},
      {platform::MoveError::kNameTooLong, "the new name is longer than the system allows"},
      {platform::MoveError::kInUse, "the file is in use by another program"},
      {platform::MoveError::kDenied, "permission denied (or a read-only file system)"},
      {platform::MoveError::kNoSpace, "no space left on the disk"},
      {platform::MoveError::kSourceMissing, "the file is no longer there"},
      {platform::MoveError::kFolderNotOpen,
       "its folder is no longer at its path, or could not be opened"},
      {platform::MoveError::kInvalidName, "the new name is not a name this system takes"},
      {platform::MoveError::kOther, "the system refuses the move"},
  };
  SetLanguage(Language::kEnglish);
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);
  for (const auto& row : rows) {
    ::testing::internal::CaptureStderr();
    host.FileHandled(FileOutcome::kMoveFailed, u"/s/a\nb.txt", u"/s/a\nb^txtcv++", row.error);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("morwick-cli: not moved: /s/a\\nb.txt: ") + row.reason + "\n");
  }
  ::testing::internal::CaptureStderr();
  host.FileHandled(FileOutcome::kMoved, u"/s/c.txt", u"/s/c^txtcv++", platform::MoveError::kNone);
  host.FileHandled(FileOutcome::kSkipped, u"/s/d", u"", platform::MoveError::kNone);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(host.tally().move_failed, static_cast<long long>(std::size(rows)));
}

// A file counts as logged inexactly when the log's encoding cannot hold its
// old or its new path as it is. Expected per system: POSIX's UTF-8 holds
// everything but a lone surrogate that stands for no byte; code page 1252
// has "é" but no Hangul, 949 the reverse (it writes "?" for "é").
struct InexactCase {
  const char* label;
  std::u16string old_path;
  std::u16string new_path;  // empty for a skipped file
  int posix, cp1252, cp949;
};
void PrintTo(const InexactCase& row, std::ostream* os) { *os << row.label; }

class CliHostInexactTest : public CliHostTest, public ::testing::WithParamInterface<InexactCase> {};

TEST_P(CliHostInexactTest, CountsTheFilesTheLogCannotHoldExactly) {
  const InexactCase& row = GetParam();
#ifdef _WIN32
  const unsigned code_page = GetACP();
  ASSERT_TRUE(code_page == 1252 || code_page == 949) << "no expectation for " << code_page;
  const int expected = code_page == 949 ? row.cp949 : row.cp1252;
#else
  const int expected = row.posix;
#endif
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);
  host.FileHandled(row.new_path.empty() ? FileOutcome::kSkipped : FileOutcome::kMoved, row.old_path,
                   row.new_path, platform::MoveError::kNone);
  EXPECT_EQ(host.tally().logged_inexactly, expected);
  host.FileHandled(FileOutcome::kSkipped, u"plain.txt", u"", platform::MoveError::kNone);
  EXPECT_EQ(host.tally().logged_inexactly, expected) << "an ASCII name is held everywhere";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliHostInexactTest,
    ::testing::Values(
        InexactCase{"Ascii", u"d/report.docx", u"d/report^docxcv++", 0, 0, 0},
        InexactCase{"Korean", u"d/보고서.hwp", u"d/보고서^hwpcv++", 0, 1, 0},
        InexactCase{"KoreanSkipped", u"d/보고서", u"", 0, 1, 0},
        InexactCase{"KoreanFolder", u"보관함/a.txt", u"보관함/a^txtcv++", 0, 1, 0},
        InexactCase{"LatinAccent", u"d/café.txt", u"d/café^txtcv++", 0, 0, 1},
        // Code page 1252 writes "a" for it.
        InexactCase{"LookAlikeOnly", u"d/ā.txt", u"d/ā^txtcv++", 0, 1, 1},
        InexactCase{"OutsideTheBasicPlane", u"d/\U0001F600.txt", u"d/\U0001F600^txtcv++", 0, 1, 1},
        InexactCase{"ByteEscape", u"d/a\xDCFF.txt", u"d/a\xDCFF^txtcv++", 0, 1, 1},
        InexactCase{"LoneSurrogate", u"d/a\xD800.txt", u"d/a\xD800^txtcv++", 1, 1, 1}),
    [](const ::testing::TestParamInfo<InexactCase>& info) {
      return std::string(info.param.label);
    });

// The tool's run goes over its own list, stops at the share's request (one
// for all its hosts), records under the tool's name and records unread
// folders; an undo is a plan over the same list.
TEST_F(CliHostTest, TheRunsInputIsTheListTheSharesStopAndTheToolsName) {
  folders_.Append(u"/a");
  CliRunShare share(nullptr, nullptr, false);
  const std::vector<FolderMoves> plan(1);
  const RunInput input = CliRunInput(RunDirection::kRestore, folders_, share, &plan);
  EXPECT_EQ(&input.folders, &folders_);
  EXPECT_EQ(&input.stop, &share.stop());
  EXPECT_EQ(input.direction, RunDirection::kRestore);
  EXPECT_EQ(input.plan, &plan);
  EXPECT_EQ(input.sender_name, u"TMorwickCli");
  EXPECT_TRUE(input.records_unread_folders);
  EXPECT_EQ(CliRunInput(RunDirection::kTransform, folders_, share).plan, nullptr);
}

// A listed folder that cannot be read is said on standard error, recorded
// in the general log and counted as failed; the run goes on.
TEST_F(CliHostTest, AFolderThatCannotBeReadIsReportedAndCounted) {
  tree_.WriteFile("store/C/a.txt");
  tree_.WriteFile("store/D/d.txt");
  AddFolderTree(folders_, tree_.Text("store"));
  const std::u16string unreadable = tree_.Text("store/C") + platform::kPathDelimiter;
  testing::FaultFileSystem disk;
  disk.unopenable.insert(unreadable);
  TLogFile::Environment environment;
  environment.log_folder = tree_.Text("logs") + platform::kPathDelimiter;
  TLogFile processing(lgInfomation, u"처리결과", environment);
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);

  ::testing::internal::CaptureStderr();
  RunFolders(CliRunInput(RunDirection::kTransform, folders_, share), host,
             RunLogs{*general_, processing}, disk);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(err, ::testing::HasSubstr("cannot read the folder " + platform::ToNative(unreadable)));
  EXPECT_EQ(host.tally().folders_failed, 1);
  EXPECT_EQ(host.tally().moved, 1);
  EXPECT_THAT(WithoutStamps(ReadDayLogs(tree_.Path("logs")).general),
              ::testing::Contains(Record('E', "TMorwickCli",
                                         platform::ToUtf8(u"[" + unreadable) +
                                             "]처리중에러  cannot read the folder")));
}

// A processing record that cannot be written stops the run after the file
// in hand, as a stop signal would, and the host names the record.
TEST_F(CliHostTest, ALostRecordStopsTheRunAfterTheFileInHand) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    tree_.WriteFile(std::string("store/") + name);
  }
  AddFolderTree(folders_, tree_.Text("store"));
  auto faults = std::make_shared<testing::AppendFaults>();
  TLogFile::Environment environment;
  environment.log_folder = tree_.Text("logs") + platform::kPathDelimiter;
  environment.new_writer = testing::FaultyWriters(faults);
  TLogFile processing(lgInfomation, u"처리결과", environment);
  ASSERT_TRUE(processing.EnsureOpen());
  // The day file is open; from now on no record reaches it.
  faults->failing_writes = 1000;
  CliRunShare share(nullptr, nullptr, false);
  CliHost host(share);

  RunFolders(CliRunInput(RunDirection::kTransform, folders_, share), host,
             RunLogs{*general_, processing});

  ASSERT_TRUE(host.lost_record().has_value());
  EXPECT_THAT(platform::ToUtf8(*host.lost_record()), ::testing::HasSubstr("SUCC"));
  EXPECT_TRUE(share.stop().Requested());
  EXPECT_EQ(host.tally().moved, 1) << "the first file's record was lost; nothing after it moved";
  int transformed = 0;
  for (const std::string& name : tree_.Names("store")) transformed += name.find("^txtcv++") != std::string::npos;
  EXPECT_EQ(transformed, 1);
}

}  // namespace
}  // namespace morwick::cli
