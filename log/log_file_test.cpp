// TLogFile's files: the log folder, openings and their header blocks, the
// roll-over to another day, recovery from failures, the deletion of old
// files, the version and the copy of the current file.
#include "log/log_file.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log/log_test_support.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace morwick::logtest {
namespace {

namespace fs = std::filesystem;

// Each test builds a TLogFile over a folder of its own, moves a clock set by hand, writes records
// and then compares the bytes on disk, or the names left in the folder, with text put together
// from a header block and record lines. The log takes its clock, folder, executable path, process
// id and writers from an Environment, so a test changes one of these before it constructs the log.
// Tests of failures share a WriterControl with the log's writers: they set how many opens or
// writes fail, and read back how many files were opened and are still held. Unless a test sets the
// clock, it stands at 13 November 2017, 14:03:27.512, and the constant below is how that time
// begins a record.
const std::string kRecordAtDefaultTime = "[14:03:27 512]";

// Every name in `folder`, as UTF-8.
std::set<std::string> Names(const fs::path& folder) {
  // A set, because a directory is listed in no fixed order. Folders are listed by name like files,
  // and nothing below them is.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(platform::ToUtf8(entry.path().filename().u16string()));
  }
  return names;
}

// Throws if the folder does not exist, so it is asked of the test's root, where a log folder
// created too early would show.
bool IsEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }

// "/" in a test's relative path stands for the platform's delimiter.
std::u16string Native(std::u16string path) {
  // The path is taken by value, so the caller's literal stays as it is. Where the delimiter is "/"
  // already, this changes nothing.
  std::replace(path.begin(), path.end(), u'/', platform::kPathDelimiter);
  return path;
}

// ---- The log folder ---------------------------------------------------------

struct LogPathCase {
  const char* name;
  std::u16string executable;  // relative to the test's folder
  std::u16string log_path;    // relative to the test's folder
};

// GoogleTest finds this overload by the argument's type and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const LogPathCase& c, std::ostream* os) { *os << c.name; }

// LogFolderTest gives the folder, clock and Environment; WithParamInterface adds the case, which
// TestWithParam would do only together with a second testing::Test base.
class LogPathTest : public LogFolderTest, public testing::WithParamInterface<LogPathCase> {};

TEST_P(LogPathTest, FollowsTheExecutablesNameAndTouchesNothing) {
  const LogPathCase& c = GetParam();
  const std::u16string root = root_.u16string();
  TLogFile::Environment env = Env();
  // Without an override the log has to work out its folder from the executable's path.
  env.log_folder.reset();
  env.executable_path = root + Native(c.executable);
  TLogFile log(lgInfomation, u"", env);
  // Compared as UTF-8, so that a failure prints readable names, the Korean one included.
  EXPECT_EQ(platform::ToUtf8(log.GetLogPath()), platform::ToUtf8(root + Native(c.log_path)));
  // Neither the constructor nor GetLogPath may create the folder; that waits for the first
  // opening.
  EXPECT_TRUE(IsEmptyFolder(root_));
}

// The folder is named by the executable's file name up to its first dot: "my.tool.new" gives "my".
// With no dot, or with one in front, that part is empty, and the delimiters on both sides of it
// meet: "/" + "" + "/LogFiles/" is "//LogFiles/". A dot in a parent folder is not looked at, so
// "/my.dir/tool" has an empty name too.
INSTANTIATE_TEST_SUITE_P(
    Names, LogPathTest,
    testing::Values(LogPathCase{"FirstDotEndsTheLeadingName", u"/my.tool.new", u"/my/LogFiles/"},
                    LogPathCase{"ExtensionDropped", u"/Sample.exe", u"/Sample/LogFiles/"},
                    LogPathCase{"NoDotGivesDoubledDelimiter", u"/Morwick", u"//LogFiles/"},
                    LogPathCase{"LeadingDotGivesDoubledDelimiter", u"/.hidden", u"//LogFiles/"},
                    LogPathCase{"DotInFolderDoesNotCount", u"/my.dir/tool", u"/my.dir//LogFiles/"},
                    LogPathCase{"KoreanName", u"/변환기.exe", u"/변환기/LogFiles/"}),
    [](const auto& info) { return std::string(info.param.name); });

// The path here contains a doubled delimiter, which the file system takes as one, so the file
// lands directly in LogFiles next to the program.
TEST_F(LogFolderTest, ExecutableWithoutDotLogsIntoLogFilesBesideIt) {
  TLogFile::Environment env = Env();
  env.log_folder.reset();
  env.executable_path = (root_ / "Morwick").u16string();
  TLogFile log(lgInfomation, u"", env);
  log.Write(u"hello", lgInfomation);
  EXPECT_EQ(ReadBytes(root_ / "LogFiles" / "2017-11-13.Log"),
            DefaultHeader() + kRecordAtDefaultTime + "I:hello\r\n");
}

TEST_F(LogFolderTest, DefaultExecutableIsTheRunningProgram) {
  TLogFile::Environment env = Env();
  env.log_folder.reset();
  TLogFile log(lgInfomation, u"", env);
  const fs::path program(platform::ExecutablePath());
  std::u16string name = program.filename().u16string();
  const std::size_t dot = name.find(u'.');
  // The same rule as in the cases above, worked out here for whatever name the test program has: a
  // name without a dot counts as empty.
  name = dot == std::u16string::npos ? u"" : name.substr(0, dot);
  const std::u16string folder = platform::WithTrailingDelimiter(program.parent_path().u16string());
  EXPECT_EQ(log.GetLogPath(), folder + name + Native(u"/LogFiles/"));
}

// The override replaces the whole derived path: neither the executable's name nor "LogFiles" is
// added to it, only the delimiter that lets a file name be appended.
TEST_F(LogFolderTest, LogFolderOverrideGetsItsDelimiter) {
  TLogFile log(lgInfomation, u"", Env());
  EXPECT_EQ(log.GetLogPath(), platform::WithTrailingDelimiter(LogFolder().u16string()));
}

// ---- Openings ---------------------------------------------------------------

TEST_F(LogFolderTest, ConstructingCreatesNothingFirstRecordCreatesFolderFileAndHeader) {
  TLogFile::Environment env = Env();
  env.log_folder.reset();
  // None of these folders exists yet, so the first record has to create the whole chain down to
  // LogFiles.
  env.executable_path = (root_ / "opt" / "tools" / "app.bin").u16string();
  TLogFile log(lgInfomation, u"", env);
  EXPECT_TRUE(IsEmptyFolder(root_));
  // The name is empty until an opening has been tried; a failed attempt sets it too, as
  // UnopenableFolderDropsRecordsUntilItCanBeOpened shows.
  EXPECT_EQ(log.FileName(), u"");

  log.Write(u"Main", u"started", lgInfomation);

  const fs::path file = root_ / "opt" / "tools" / "app" / "LogFiles" / "2017-11-13.Log";
  // The function name is padded to 20 columns before the colon: "Main" and 16 spaces.
  EXPECT_EQ(ReadBytes(file),
            DefaultHeader() + kRecordAtDefaultTime + "I:Main                :started\r\n");
  // Compared as paths rather than strings, so a difference in the kind of delimiter does not
  // count.
  EXPECT_EQ(fs::path(log.FileName()), file);
}

// Several threads writing one log at once, as the command line's workers
// write the day logs: every record whole, on a line of its own, and each
// one there exactly once.
TEST_F(LogFolderTest, RecordsOfThreadsWritingAtOnceAreEachWholeAndThereOnce) {
  TLogFile log(lgInfomation, u"", Env());
  constexpr int kThreads = 8;
  constexpr int kRecords = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The log is shared by reference, but t is copied: the loop goes on changing it while the
    // threads run.
    threads.emplace_back([&log, t] {
      // One digit per thread keeps the names distinct only up to ten threads.
      const std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (int i = 0; i < kRecords; ++i) {
        log.Write(name, u"[%s] >> [%d]", {u"/store/a folder/file.txt", i}, lgInfomation);
      }
    });
  }
  // All threads must end before the file is read, and before the log they refer to goes out of
  // scope.
  for (std::thread& thread : threads) thread.join();

  const std::string bytes = ReadBytes(InLog(u"2017-11-13.Log"));
  ASSERT_TRUE(bytes.starts_with(DefaultHeader()));
  std::set<std::string> seen;
  // The clock stands still, so the day never changes and one header block is expected, at the
  // start; from there on everything must be records.
  std::size_t at = DefaultHeader().size();
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    // A fatal check, since the arithmetic below would be meaningless with npos.
    ASSERT_NE(end, std::string::npos) << "a record without its line end";
    const std::string line = bytes.substr(at, end - at);
    ASSERT_TRUE(line.starts_with(kRecordAtDefaultTime)) << line;
    // The time is the same in every record and is cut off. What remains names thread and number,
    // so a second copy of a record fails to insert.
    EXPECT_TRUE(seen.insert(line.substr(kRecordAtDefaultTime.size())).second) << line;
    at = end + 2;
  }
  // 8 threads times 2000 records make 16000 distinct lines. A lost record would make the set
  // smaller, a torn or mixed one would fail the checks above or below.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads) * kRecords);
  for (int t = 0; t < kThreads; ++t) {
    // Samples the numbers 0, 499, 998, 1497 and 1996 of each thread, enough to check the exact
    // layout without 16000 lookups.
    for (int i = 0; i < kRecords; i += 499) {
      // "T3" and 18 spaces fill the 20 columns of the function name.
      const std::string record = "I:T" + std::to_string(t) + std::string(18, ' ') +
                                 ":[/store/a folder/file.txt] >> [" + std::to_string(i) + "]";
      EXPECT_TRUE(seen.contains(record)) << record;
    }
  }
  EXPECT_EQ(log.LostRecordCount(), 0u);
}

TEST_F(LogFolderTest, HeaderShowsTheProgramsOwnProcessId) {
  TLogFile::Environment env = Env();
  // With no id given, the log has to ask the platform for its own, which the expected header does
  // as well.
  env.process_id.reset();
  TLogFile log(lgInfomation, u"", env);
  log.Write(u"x", lgInfomation);
  EXPECT_EQ(
      ReadBytes(InLog(u"2017-11-13.Log")),
      HeaderBlock(Stamp(14, 3, 27, 512), platform::ProcessId()) + kRecordAtDefaultTime + "I:x\r\n");
}

TEST_F(LogFolderTest, ChangeSuffixOpensTheNewFileAtOnce) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);

  // No record has been written, yet the new file must exist with its header as soon as the suffix
  // changes.
  log.ChangeSuffix(u"처리결과");
  const fs::path result_file = InLog(u"2017-11-13처리결과.Log");
  EXPECT_EQ(ReadBytes(result_file), DefaultHeader());
  EXPECT_EQ(Names(LogFolder()), std::set<std::string>{"2017-11-13처리결과.Log"});

  // The same suffix again is no change: a second opening would add another header block and raise
  // the count to 2.
  log.ChangeSuffix(u"처리결과");
  EXPECT_EQ(ReadBytes(result_file), DefaultHeader());
  EXPECT_EQ(control->opened, 1);

  log.Write(u"SUCC", u"a >> b", lgInfomation);
  // An empty suffix is a change like any other and leads back to the plain day file.
  log.ChangeSuffix(u"");
  log.Write(u"general", lgInfomation);
  EXPECT_EQ(ReadBytes(result_file),
            DefaultHeader() + kRecordAtDefaultTime + "I:SUCC                :a >> b\r\n");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:general\r\n");
  // Two files have been opened by now, but the one with the suffix was closed on the switch.
  EXPECT_EQ(control->held, 1);
}

// The suffix is compared with the one from the constructor, whether or not a file is open. An
// equal one does not bring the first opening forward.
TEST_F(LogFolderTest, ChangeSuffixToTheSameSuffixCreatesNothing) {
  TLogFile log(lgInfomation, u"처리결과", Env());
  log.ChangeSuffix(u"처리결과");
  EXPECT_TRUE(IsEmptyFolder(root_));
}

TEST_F(LogFolderTest, FirstRecordOfANewDayRollsOver) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  // Two milliseconds before midnight, so that the next setting, three milliseconds later, is on
  // another date.
  clock_.Set(At(2017, 11, 13, 23, 59, 59, 998));
  TLogFile log(lgInfomation, u"", env);
  log.Write(u"late", lgInfomation);

  clock_.Set(At(2017, 11, 14, 0, 0, 0, 1));
  EXPECT_FALSE(fs::exists(InLog(u"2017-11-14.Log")));  // midnight alone changes nothing
  log.Write(u"early", lgInfomation);
  log.Write(u"again", lgInfomation);

  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            HeaderBlock(Stamp(23, 59, 59, 998), kPid) + "[23:59:59 998]I:late\r\n");
  // Only the first record of the new day opens a file; "again" follows under the same header
  // block.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-14.Log")), HeaderBlock(Stamp(0, 0, 0, 1), kPid) +
                                                     "[00:00:00 001]I:early\r\n"
                                                     "[00:00:00 001]I:again\r\n");
  EXPECT_EQ(control->opened, 2);
  EXPECT_EQ(control->held, 1);  // the previous day's file was closed
}

TEST_F(LogFolderTest, ClockSetBackReopensTheEarlierDaysFile) {
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"A", lgInfomation);
  // The day file is chosen by comparing dates for difference, not for being later, so a clock set
  // back by a day also changes files.
  clock_.Set(At(2017, 11, 12, 10, 0, 0, 0));
  log.Write(u"B", lgInfomation);
  clock_.Set(At(2017, 11, 13, 14, 5, 0, 0));
  log.Write(u"C", lgInfomation);

  EXPECT_EQ(ReadBytes(InLog(u"2017-11-12.Log")),
            HeaderBlock(Stamp(10, 0, 0, 0), kPid) + "[10:00:00 000]I:B\r\n");
  // Coming back to the 13th appends to what is there: the record A stays, and a second header
  // block marks the new opening.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:A\r\n" +
                HeaderBlock(Stamp(14, 5, 0, 0), kPid) + "[14:05:00 000]I:C\r\n");
}

TEST_F(LogFolderTest, RestartOnTheSameDayAppendsASecondHeaderBlock) {
  {
    // The inner scope destroys the first log and so closes its file before the second one opens
    // it, as at a real restart.
    TLogFile first_run(lgInfomation, u"", Env());
    first_run.Write(u"first run", lgInfomation);
  }
  clock_.Set(At(2017, 11, 13, 15, 0, 0, 0));
  {
    TLogFile second_run(lgInfomation, u"", Env());
    second_run.Write(u"second run", lgInfomation);
  }
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:first run\r\n" +
                HeaderBlock(Stamp(15, 0, 0, 0), kPid) + "[15:00:00 000]I:second run\r\n");
}

TEST_F(LogFolderTest, FailedWriteLosesTheRecordAndReopensTheFile) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  log.Write(u"one", lgInfomation);
  // The next write fails once. By then the header and "one" are in the file, so it hits the record
  // "two".
  control->failing_writes = 1;
  log.Write(u"two", lgInfomation);
  log.Write(u"three", lgInfomation);

  // "two" is not tried again. Its failure closes the file, and "three" opens it anew, which is why
  // a header block stands between the records. Both blocks are alike because the clock did not
  // move.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader() + kRecordAtDefaultTime +
                                                     "I:one\r\n" + DefaultHeader() +
                                                     kRecordAtDefaultTime + "I:three\r\n");
  EXPECT_EQ(control->opened, 2);
  EXPECT_EQ(control->held, 1);
}

TEST_F(LogFolderTest, HalfOpenedFileIsReleasedAndTheNextRecordOpensAgain) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  // Set before anything is written, so the one failure falls on the header block.
  control->failing_writes = 1;  // the header block of the first opening
  log.Write(u"dropped", lgInfomation);
  EXPECT_EQ(control->opened, 1);
  // A file without its header must not stay open, or the next record would be written into it with
  // no header above it.
  EXPECT_EQ(control->held, 0);
  // The file itself was created and stays behind empty; the next opening appends to it.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), "");

  log.Write(u"kept", lgInfomation);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:kept\r\n");
  EXPECT_EQ(control->held, 1);
}

TEST_F(LogFolderTest, UnopenableFolderDropsRecordsUntilItCanBeOpened) {
  // A regular file where a parent folder should be: not even root can create
  // the log folder.
  const fs::path blocker = root_ / "blocker";
  // A regular file has no children, so creating "blocker/LogFiles" fails whatever rights the test
  // runs with.
  WriteBytes(blocker, "not a folder");
  TLogFile::Environment env = Env();
  env.log_folder = (blocker / "LogFiles").u16string();
  TLogFile log(lgInfomation, u"", env);

  log.Write(u"dropped", lgInfomation);
  log.Write(u"F", u"dropped too", lgError);
  // The name tells which file was tried, although it was not opened.
  EXPECT_EQ(fs::path(log.FileName()), blocker / "LogFiles" / "2017-11-13.Log");
  // The stream starts at position 4 so that the reset is visible: a failed copy keeps the data but
  // still moves the position to 0.
  TMemoryStream stream{"before", 4};
  log.CopyCurrentLogData(stream);
  EXPECT_EQ(stream.data, "before");
  EXPECT_EQ(stream.position, 0u);

  fs::remove(blocker);
  // The clock moves on so that the header's time proves it was written by the successful attempt
  // and not kept from the first one.
  clock_.Set(At(2017, 11, 13, 14, 4, 0, 0));
  log.Write(u"kept", lgInfomation);
  EXPECT_EQ(ReadBytes(blocker / "LogFiles" / "2017-11-13.Log"),
            HeaderBlock(Stamp(14, 4, 0, 0), kPid) + "[14:04:00 000]I:kept\r\n");
}

// ---- What stands at the day file's path ------------------------------------

// A day file's path holds something other than a regular file: the opening
// fails as for an unopenable file, nothing is written through it and it is
// left as it was; once it is gone, the next record opens the day file.
struct ObstacleCase {
  const char* name;
  // Puts the obstacle at the day file's path; the outside file is there for an obstacle that leads
  // to it.
  std::function<void(const fs::path& day_file, const fs::path& outside)> make;
  // The reason for skipping the case on Windows; null means it runs everywhere.
  const char* posix_only = nullptr;
};

void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }

class ObstacleTest : public LogFolderTest, public testing::WithParamInterface<ObstacleCase> {};

TEST_P(ObstacleTest, DayFilePathThatIsNoRegularFileIsNotOpened) {
#ifdef _WIN32
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
#endif
  const fs::path day_file = InLog(u"2017-11-13.Log");
  const fs::path outside = root_ / "outside.txt";
  // The obstacle goes inside the log folder, which the log itself would create only on opening.
  fs::create_directories(LogFolder());
  WriteBytes(outside, "not a log\n");
  GetParam().make(day_file, outside);

  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"dropped", lgInfomation);
  log.WriteMsg(u"tag", u"dropped too");
  EXPECT_FALSE(log.IsOpen());
  // With a link to this file, an opening that followed it would have appended a header and records
  // here.
  EXPECT_EQ(ReadBytes(outside), "not a log\n");
  // symlink_status looks at the link itself. Plain exists() follows it and would report a dangling
  // link as not there.
  EXPECT_TRUE(fs::exists(fs::symlink_status(day_file)));
  // Following the link would also spoil this check, since the file it leads to is a regular one.
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(day_file)));

  // Removes a link and not its target, and a folder because it is empty.
  fs::remove(day_file);
  log.Write(u"kept", lgInfomation);
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(ReadBytes(day_file), DefaultHeader() + kRecordAtDefaultTime + "I:kept\r\n");
  EXPECT_EQ(ReadBytes(outside), "not a log\n");
}

const char kNoLinks[] =
    "the fixture makes no symbolic links on Windows (MinGW's create_symlink is not implemented)";
const char kNoFifos[] = "Windows has no FIFO in the file system";

void MakeFifo(const fs::path& path) {
#ifdef _WIN32
  // The Fifo case is skipped before it gets here; should something else call this, the test fails
  // instead of going on without its obstacle.
  ADD_FAILURE() << "no FIFO on Windows: " << path;
#else
  // ASSERT leaves only this function, but it marks the test as failed all the same.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ObstacleTest,
    testing::Values(
        ObstacleCase{"Folder",
                     [](const fs::path& day, const fs::path&) { fs::create_directory(day); }},
        ObstacleCase{"LinkToAFileElsewhere",
                     [](const fs::path& day, const fs::path& outside) {
                       fs::create_symlink(outside, day);
                     },
                     kNoLinks},
        ObstacleCase{"DanglingLink",
                     [](const fs::path& day, const fs::path& outside) {
                       // The target lies in the test's own folder and is not created, so the link
                       // leads nowhere.
                       fs::create_symlink(outside.parent_path() / "absent.txt", day);
                     },
                     kNoLinks},
        // Would stop the opening until a reader came.
        ObstacleCase{"Fifo", [](const fs::path& day, const fs::path&) { MakeFifo(day); },
                     kNoFifos}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFolderTest, DanglingLinkAtTheDayFilesPathCreatesNothingWhereItLeads) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: " << kNoLinks;
#endif
  fs::create_directories(LogFolder());
  // An ordinary create-if-absent open would follow this link and make made.txt outside the log
  // folder.
  fs::create_symlink(root_ / "made.txt", InLog(u"2017-11-13.Log"));
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"dropped", lgInfomation);
  EXPECT_FALSE(fs::exists(root_ / "made.txt"));
}

// ---- Header blocks on lines of their own ------------------------------------

TEST_F(LogFolderTest, DayFileEndingInsideALineGetsALineEndBeforeTheHeader) {
  fs::create_directories(LogFolder());
  // The content has no line end, as after a crash. A header appended directly would continue this
  // line, so "\r\n" has to come first.
  WriteBytes(InLog(u"2017-11-13.Log"), "[09:00:00 000]I:half a rec");
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"next", lgInfomation);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), "[09:00:00 000]I:half a rec\r\n" +
                                                     DefaultHeader() + kRecordAtDefaultTime +
                                                     "I:next\r\n");
}

TEST_F(LogFolderTest, HalfARecordLeftByAWriteIsEndedBeforeTheNextHeader) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  log.Write(u"one", lgInfomation);
  // Nine bytes of the next record still reach the file: "[14:03:27" is what remains of "two". The
  // opening for "three" ends that line before it writes its header.
  control->torn_write = 9;
  log.Write(u"two", lgInfomation);
  log.Write(u"three", lgInfomation);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:one\r\n" + "[14:03:27" + "\r\n" +
                DefaultHeader() + kRecordAtDefaultTime + "I:three\r\n");
}

// A day file deleted while the log holds it open takes records that nobody
// will read: the record counts as not written, and the log opens the day
// file anew, as after any failed write.
TEST_F(LogFolderTest, DayFileDeletedWhileOpenIsOpenedAnew) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the Windows share mode lets nobody delete the open day file";
#endif
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"one", lgInfomation);
  ASSERT_TRUE(fs::remove(InLog(u"2017-11-13.Log")));
  // A different time tells the new file's header from the one that was deleted.
  clock_.Set(At(2017, 11, 13, 14, 4, 0, 0));
  // The deletion is told within the writer's check interval.
  for (int k = 0; k < platform::AppendFile::kDeletedFileCheckInterval &&
                  log.LostRecordCount() == 0;
       ++k) {
    log.Write(u"two", lgInfomation);
  }
  // The earlier writes of "two" that seemed to succeed are not counted afterwards; just the one
  // that noticed the deletion is.
  EXPECT_EQ(log.LostRecordCount(), 1u);
  log.Write(u"three", lgInfomation);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            HeaderBlock(Stamp(14, 4, 0, 0), kPid) + "[14:04:00 000]I:three\r\n");
}

// ---- Lost records -----------------------------------------------------------

struct LostCase {
  const char* name;
  // Makes the records, with the log's writers failing through `control`.
  std::function<void(TLogFile& log, WriterControl& control, const fs::path& day_file)> write;
  std::uint64_t lost;
  // The lost record's full text without a line end, even where part of it reached the file.
  std::string last;  // after "<day file>: ", in UTF-8; "" for none lost
  const char* posix_only = nullptr;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class LostRecordTest : public LogFolderTest, public testing::WithParamInterface<LostCase> {};

TEST_P(LostRecordTest, CountsTheRecordsThatDidNotReachTheFile) {
#ifdef _WIN32
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
#endif
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  const fs::path day_file = InLog(u"2017-11-13.Log");
  // Runs after the log is constructed but before its first opening, so a case can still prepare
  // the folder or the failures.
  GetParam().write(log, *control, day_file);
  EXPECT_EQ(log.LostRecordCount(), GetParam().lost);
  const std::string& record = GetParam().last;
  // With nothing lost the text is empty, without even the file's name in front.
  const std::string last =
      record.empty() ? "" : platform::ToUtf8(day_file.u16string()) + ": " + record;
  EXPECT_EQ(platform::ToUtf8(log.LastLostRecord()), last);
}

// A regular file where the log folder should be: no day file can be opened.
void BlockTheLogFolder(const fs::path& day_file) {
  // Only the parent of the log folder is created; the folder's own path has to stay free for the
  // regular file. This works only before the log's first opening, which would make a real folder
  // there.
  fs::create_directories(day_file.parent_path().parent_path());
  WriteBytes(day_file.parent_path(), "not a folder");
}

// Each case gives the loss count and the last lost text after its writes. A later record that is
// written changes neither, as "kept too" shows, and a filtered one is not a loss.
INSTANTIATE_TEST_SUITE_P(
    Causes, LostRecordTest,
    testing::Values(
        LostCase{"NoneWhileEveryRecordIsWritten",
                 [](TLogFile& l, WriterControl&, const fs::path&) {
                   l.Write(u"F", u"one", lgInfomation);
                   l.WriteMsg(u"tag", u"two");
                 },
                 0, ""},
        LostCase{"FilteredRecordIsNotLost",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   // The failure is set up so that a filtered record that tried to open the file
                   // would be counted; the expected 0 shows that the filter comes first.
                   c.failing_opens = 1;
                   l.Write(u"F", u"debug", lgDebug);
                 },
                 0, ""},
        LostCase{"DayFileCannotBeOpened",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   BlockTheLogFolder(day);
                   l.Write(u"F", u"first", lgInfomation);
                   l.Write(u"second", lgError);
                   // Counts for nothing and does not replace "second" as the last lost record.
                   l.Write(u"filtered", lgDebug);
                 },
                 2, kRecordAtDefaultTime + "E:second"},
        LostCase{"FolderAtTheDayFilesPath",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   fs::create_directories(day);
                   l.Write(u"SUCC", u"[a] >> [b]", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:SUCC                :[a] >> [b]"},
        LostCase{"HeaderBlockCannotBeWritten",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   // The header's failure costs the record that caused the opening, which is
                   // reported under its own text and not the header's.
                   c.failing_writes = 1;
                   l.Write(u"F", u"dropped", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:F                   :dropped"},
        LostCase{"WriteFails",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   l.Write(u"F", u"kept", lgInfomation);
                   c.failing_writes = 1;
                   l.Write(u"F", u"dropped", lgInfomation);
                   l.Write(u"F", u"kept too", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:F                   :dropped"},
        LostCase{"WriteCutShort",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   l.Write(u"F", u"kept", lgInfomation);
                   // Four bytes of the record get into the file, yet it counts as lost, and the
                   // text kept is the whole record rather than the part cut off.
                   c.torn_write = 4;
                   l.Write(u"FAIL", u"/d/보고서.docx", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:FAIL                :/d/보고서.docx"},
        // A move's record, laid out from its format's pieces: its lost text
        // is the filled message all the same, whether the write failed or
        // no day file opened (the record is then built again).
        LostCase{"FormattedRecordWhoseWriteFails",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   l.Write(u"F", u"kept", lgInfomation);
                   c.failing_writes = 1;
                   // Named variables, so that the texts passed as Borrowed stay alive through the
                   // call.
                   const std::u16string from = u"/d/가.txt", to = u"/d/가^txtcv++";
                   l.Write(u"SUCC", u"[%s] >> [%s]",
                           {FormatArg::Borrowed(from), FormatArg::Borrowed(to)}, lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:SUCC                :[/d/가.txt] >> [/d/가^txtcv++]"},
        LostCase{"FormattedRecordWithoutADayFile",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   BlockTheLogFolder(day);
                   // "%%" stands for a single percent sign and takes no argument: the lost text
                   // reads "[a] % [b]".
                   l.Write(u"SUCC", u"[%s] %% [%s]", {u"a", u"b"}, lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:SUCC                :[a] % [b]"},
        // The text is the record's own, not the code page's bytes of it.
        LostCase{"TextOutsideTheCodePage",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   BlockTheLogFolder(day);
                   // The column is counted in characters: the four of 처리결과 get the same 16 spaces
                   // as SUCC, although they take more bytes.
                   l.Write(u"처리결과", u"\U0001F600 가", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:처리결과                :\U0001F600 가"},
        LostCase{"MessageLineWithoutAFile",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   BlockTheLogFolder(day);
                   // A message line has no level letter and no padded column, just the tag and the
                   // text with a space before each.
                   l.WriteMsg(u"RECV", u"%s=%d", {u"count", 7});
                 },
                 1, kRecordAtDefaultTime + " RECV count=7"},
        // The exception record that takes its place is written.
        LostCase{"MessageLineWriteFails",
                 [](TLogFile& l, WriterControl& c, const fs::path&) {
                   l.WriteMsg(u"tag", u"kept");
                   c.failing_writes = 1;
                   l.WriteMsg(u"tag", u"dropped");
                 },
                 1, kRecordAtDefaultTime + " tag dropped"},
        LostCase{"DayFileDeletedWhileOpen",
                 [](TLogFile& l, WriterControl&, const fs::path& day) {
                   l.Write(u"F", u"kept", lgInfomation);
                   fs::remove(day);
                   // Told within the writer's check interval.
                   for (int k = 0; k < platform::AppendFile::kDeletedFileCheckInterval &&
                                   l.LostRecordCount() == 0;
                        ++k) {
                     l.Write(u"F", u"unseen", lgInfomation);
                   }
                   l.Write(u"F", u"kept in the new file", lgInfomation);
                 },
                 1, kRecordAtDefaultTime + "I:F                   :unseen",
                 "the Windows share mode lets nobody delete the open day file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFolderTest, LostRecordsAreCountedEachAndTheLastIsKept) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  // Each record tries one opening of its own, so three failures cost the records 1 to 3 and the
  // fourth gets through.
  control->failing_opens = 3;
  for (int i = 1; i <= 3; ++i) log.Write(u"F", u"%d", {i}, lgInfomation);
  log.Write(u"F", u"4", lgInfomation);  // the day file opens again
  EXPECT_EQ(log.LostRecordCount(), 3u);
  // The record written afterwards clears neither the count nor the last lost text.
  EXPECT_EQ(platform::ToUtf8(log.LastLostRecord()), platform::ToUtf8(log.FileName()) + ": " +
                                                        kRecordAtDefaultTime +
                                                        "I:F                   :3");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:F                   :4\r\n");
}

// ---- Opening on request, and the open file's identity -------------------------

TEST_F(LogFolderTest, EnsureOpenOpensTodaysFileOnce) {
  TLogFile log(lgInfomation, u"", Env());
  EXPECT_FALSE(log.OpenFileId().has_value());
  // Opens the file and writes its header without any record.
  EXPECT_TRUE(log.EnsureOpen());
  EXPECT_TRUE(log.IsOpen());
  EXPECT_TRUE(log.EnsureOpen());
  // One header block only: the second call found today's file open and left it alone.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader());

  const std::optional<platform::FolderId> today = log.OpenFileId();
  ASSERT_TRUE(today.has_value());
#ifndef _WIN32
  // The word struct is needed, because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(stat(InLog(u"2017-11-13.Log").c_str(), &info), 0);
  // On POSIX a file is identified by its device and inode numbers, taken here by path and compared
  // with what the log reports for its open file.
  EXPECT_EQ(*today, (platform::FolderId{static_cast<std::uint64_t>(info.st_dev),
                                        static_cast<std::uint64_t>(info.st_ino)}));
#endif
  log.Write(u"record", lgInfomation);
  // The same id shows that the record went into the file already open.
  EXPECT_EQ(log.OpenFileId(), today);

  // On a new day it opens the new day's file, as the next record would.
  clock_.Set(At(2017, 11, 14, 9, 0, 0, 0));
  EXPECT_TRUE(log.EnsureOpen());
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-14.Log")), HeaderBlock(Stamp(9, 0, 0, 0), kPid));
  ASSERT_TRUE(log.OpenFileId().has_value());
  // The first day's file still exists, so its inode cannot have been given to the new one, and the
  // ids must differ.
  EXPECT_NE(log.OpenFileId(), today);
  EXPECT_EQ(log.LostRecordCount(), 0u);
}

TEST_F(LogFolderTest, EnsureOpenFailsWhereNoDayFileCanBeOpened) {
  // Creates a folder under the day file's own name, which makes the opening fail.
  fs::create_directories(InLog(u"2017-11-13.Log"));
  TLogFile log(lgInfomation, u"", Env());
  EXPECT_FALSE(log.EnsureOpen());
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.OpenFileId().has_value());
  EXPECT_EQ(log.LostRecordCount(), 0u);  // no record was lost

  fs::remove(InLog(u"2017-11-13.Log"));
  // The failure is not remembered: the next call tries again and succeeds now that the path is
  // free.
  EXPECT_TRUE(log.EnsureOpen());
  EXPECT_TRUE(log.OpenFileId().has_value());
}

// ---- Deleting old files -----------------------------------------------------

void CreateLogFiles(const fs::path& folder, const std::vector<std::u16string>& names) {
  fs::create_directories(folder);
  // The content has no line end, which shows when the log opens one of these files: it then begins
  // with "old\r\n".
  for (const auto& name : names) WriteBytes(folder / name, "old");
}

std::set<std::string> Utf8Set(const std::vector<std::u16string>& names) {
  std::set<std::string> set;
  for (const auto& name : names) set.insert(platform::ToUtf8(name));
  return set;
}

// The example of 13 November 2017 with 31 days: cutoff 2017-10-13.
class ExampleOfNovember13th : public LogFolderTest {
 protected:
  void SetUp() override {
    // The base sets up the test's folder, which the lines below already use.
    LogFolderTest::SetUp();
    CreateLogFiles(LogFolder(),
                   {u"2017-10-13.Log", u"2017-10-13처리결과.Log", u"2017-10-12.Log",
                    u"2017-10-12처리결과.Log", u"notes.Log", u"1.Log", u".2001-01-01.Log",
                    u"2001-01-01.txt", u"2017-11-13.Log", u"처리.Log", u"\U0001F600.Log"});
    // Hidden by this call, and no day file's name in any case because of its leading dot.
    folder_.Hide("LogFiles/.2001-01-01.Log");
#ifdef _WIN32
    // Matching "*.Log" ignores case here, and a file is hidden by its
    // attribute whatever its name: a leading dot alone hides nothing (but
    // it is no day file's name).
    CreateLogFiles(LogFolder(), {u"2001-01-03.LOG", u"2001-01-02.Log", u".2001-01-04.Log"});
    // Its name and date would have it deleted, so its survival on Windows is due to the hidden
    // attribute alone.
    folder_.Hide("LogFiles/2001-01-02.Log");
#else
    // Matching "*.Log" is case-sensitive here.
    CreateLogFiles(LogFolder(), {u"2001-01-01.log"});
#endif
    // An old day file's name on a folder: deletion has to look at the kind of entry and not just
    // at its name.
    fs::create_directory(LogFolder() / "2001-01-01.Log");
  }

  std::set<std::string> Remaining() const {
    // Of the files created, the two of 2017-10-12 are not in this list, and on Windows neither is
    // 2001-01-03.LOG, whose extension matches there in capitals.
    std::set<std::string> kept = Utf8Set(
        {u"2017-10-13.Log", u"2017-10-13처리결과.Log", u"notes.Log", u"1.Log", u".2001-01-01.Log",
         u"2001-01-01.Log", u"2001-01-01.txt", u"2017-11-13.Log", u"처리.Log", u"\U0001F600.Log"});
#ifdef _WIN32
    kept.insert("2001-01-02.Log");
    // Not of the day files' form: a name that begins with a dot.
    kept.insert(".2001-01-04.Log");
#else
    kept.insert("2001-01-01.log");
#endif
    return kept;
  }
};

TEST_F(ExampleOfNovember13th, DeleteOldLogFileKeepsTheCutoffDayAndLaterNames) {
  TLogFile log(lgInfomation, u"", Env());
  // 13 November less 31 days is 13 October. Files of that day are kept, with or without a suffix;
  // those of the 12th go.
  log.DeleteOldLogFile(31);
  EXPECT_EQ(Names(LogFolder()), Remaining());
  EXPECT_TRUE(fs::is_directory(LogFolder() / "2001-01-01.Log"));
}

TEST_F(ExampleOfNovember13th, FirstOpeningDeletesWithTheDefaultAgeLimit) {
  TLogFile log(lgInfomation, u"", Env());
  EXPECT_EQ(log.AutoDeleteDay(), 31);
  // The first record opens the day file, and that opening does the deletion; no explicit call is
  // needed.
  log.Write(u"opened", lgInfomation);
  EXPECT_EQ(Names(LogFolder()), Remaining());
  // Today's file existed already with "old" in it, so its unfinished line is ended before the
  // header.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            "old\r\n" + DefaultHeader() + kRecordAtDefaultTime + "I:opened\r\n");
}

struct DeleteDaysCase {
  const char* name;
  int days;
  std::vector<std::u16string> remaining;
};

void PrintTo(const DeleteDaysCase& c, std::ostream* os) { *os << c.name; }

class DeleteDaysTest : public LogFolderTest, public testing::WithParamInterface<DeleteDaysCase> {};

// From the 13th, four days reach back to the 9th and three to the 10th; every smaller number gives
// the 10th as well. INT_MIN has to be raised to three before anything is subtracted, since the
// subtraction itself could overflow.
TEST_P(DeleteDaysTest, FewerThanThreeDaysCountAsThree) {
  CreateLogFiles(LogFolder(),
                 {u"2017-11-08.Log", u"2017-11-09.Log", u"2017-11-10.Log", u"2017-11-11.Log"});
  TLogFile log(lgInfomation, u"", Env());
  log.DeleteOldLogFile(GetParam().days);
  EXPECT_EQ(Names(LogFolder()), Utf8Set(GetParam().remaining));
}

INSTANTIATE_TEST_SUITE_P(
    Days, DeleteDaysTest,
    testing::Values(
        DeleteDaysCase{"Four", 4, {u"2017-11-09.Log", u"2017-11-10.Log", u"2017-11-11.Log"}},
        DeleteDaysCase{"Three", 3, {u"2017-11-10.Log", u"2017-11-11.Log"}},
        DeleteDaysCase{"Two", 2, {u"2017-11-10.Log", u"2017-11-11.Log"}},
        DeleteDaysCase{"Zero", 0, {u"2017-11-10.Log", u"2017-11-11.Log"}},
        DeleteDaysCase{"Negative", -5, {u"2017-11-10.Log", u"2017-11-11.Log"}},
        DeleteDaysCase{"MostNegative", INT_MIN, {u"2017-11-10.Log", u"2017-11-11.Log"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two files are one day apart, so a cutoff wrong by a single day in either direction fails the
// case.
struct CutoffCase {
  const char* name;
  platform::LocalDateTime today;
  int days;
  std::u16string cutoff_file;      // dated on the cutoff day: kept
  std::u16string day_before_file;  // one day earlier: deleted
};

void PrintTo(const CutoffCase& c, std::ostream* os) { *os << c.name; }

class CutoffTest : public LogFolderTest, public testing::WithParamInterface<CutoffCase> {};

TEST_P(CutoffTest, CountsCalendarDays) {
  const CutoffCase& c = GetParam();
  CreateLogFiles(LogFolder(), {c.cutoff_file, c.day_before_file});
  clock_.Set(c.today);
  TLogFile log(lgInfomation, u"", Env());
  log.DeleteOldLogFile(c.days);
  EXPECT_EQ(Names(LogFolder()), Utf8Set({c.cutoff_file}));
}

// Three days before 1 March is 27 February in a leap year and the 26th otherwise; 2000 is a leap
// year, as it divides by 400, and 1900 is not. For the 800 days, two years back to 13 November
// 2015 take 731 because of 29 February 2016, and the other 69 lead to 5 September.
INSTANTIATE_TEST_SUITE_P(
    Calendar, CutoffTest,
    testing::Values(
        CutoffCase{"IntoLeapFebruary", At(2016, 3, 1), 3, u"2016-02-27.Log", u"2016-02-26.Log"},
        CutoffCase{"IntoPlainFebruary", At(2017, 3, 1), 3, u"2017-02-26.Log", u"2017-02-25.Log"},
        CutoffCase{"Year2000IsLeap", At(2000, 3, 1), 3, u"2000-02-27.Log", u"2000-02-26.Log"},
        CutoffCase{"Year1900IsNotLeap", At(1900, 3, 1), 3, u"1900-02-26.Log", u"1900-02-25.Log"},
        CutoffCase{"IntoThePreviousYear", At(2018, 1, 2), 31, u"2017-12-02.Log", u"2017-12-01.Log"},
        CutoffCase{"AcrossSeveralYears", At(2017, 11, 13), 800, u"2015-09-05.Log",
                   u"2015-09-04.Log"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFolderTest, AgeBeyondTheCalendarDeletesNothing) {
  // The earliest date of the calendar, and two names that are no dates. INT_MAX days go back
  // millions of years, before any date a name can hold, so there is no cutoff to delete by.
  CreateLogFiles(LogFolder(), {u"0001-01-01.Log", u"1.Log", u"!.Log"});
  TLogFile log(lgInfomation, u"", Env());
  log.DeleteOldLogFile(INT_MAX);
  EXPECT_EQ(Names(LogFolder()), Utf8Set({u"0001-01-01.Log", u"1.Log", u"!.Log"}));
}

// A shared log folder holds other programs' files too: only names of the day
// files' own form (a date of digits, any suffix, ".Log") are deleted, by the
// cutoff as before; every other name stays, however it sorts.
TEST_F(LogFolderTest, OldFileDeletionTakesOnlyDayFiles) {
  // Near misses of the form: numbers in place of a date, a digit too few in year, month or day,
  // other separators, a letter among the digits, something in front of the date, or another
  // ending.
  const std::vector<std::u16string> others = {
      u"1.Log",          u"0-import.Log",    u"2016-summary.Log", u"2016-01.Log",
      u"2016-1-01.Log",  u"2016-01-1.Log",   u"201-01-01.Log",    u"2016_01_01.Log",
      u"2016-01-0a.Log", u"x2016-01-01.Log", u" 2016-01-01.Log",  u"2016-01-01.Log.bak",
      u"\uFF12" u"016-01-01.Log" /* a full-width digit */};
  // Only digits in the right places are asked for, not a real date, so 0000-00-00 belongs here. In
  // 2017-10-12.Log.Log the first ".Log" is simply the suffix, and its date is one day before the
  // cutoff.
  const std::vector<std::u16string> own = {u"2016-01-01.Log", u"2016-01-01처리결과.Log",
                                           u"2016-01-01x.Log", u"2016-01-01-import.Log",
                                           u"0000-00-00.Log", u"2017-10-12.Log.Log"};
  CreateLogFiles(LogFolder(), others);
  CreateLogFiles(LogFolder(), own);
  // Another program's name in another letter case: on POSIX a name of its
  // own (and "*.Log" does not even list it); on Windows the very name of
  // the day file with the suffix "x", so one of ours.
  CreateLogFiles(LogFolder(), {u"2016-01-02x.log"});

  TLogFile log(lgInfomation, u"", Env());
  log.DeleteOldLogFile(31);

  // All of the log's own names are older than 2017-10-13, so none of them is expected to remain.
  std::set<std::string> expected = Utf8Set(others);
#ifndef _WIN32
  expected.insert("2016-01-02x.log");
#endif
  EXPECT_EQ(Names(LogFolder()), expected);
}

TEST_F(LogFolderTest, DeletingInAMissingFolderDoesNothing) {
  TLogFile log(lgInfomation, u"", Env());
  // A folder that does not exist is no error, and it is not created either.
  log.DeleteOldLogFile(31);
  EXPECT_TRUE(IsEmptyFolder(root_));
}

struct AutoDeleteCase {
  const char* name;
  int auto_delete_day;
  std::vector<std::u16string> remaining;
};

void PrintTo(const AutoDeleteCase& c, std::ostream* os) { *os << c.name; }

class AutoDeleteTest : public LogFolderTest, public testing::WithParamInterface<AutoDeleteCase> {};

// Deletion on opening is off at ten days or fewer, so even the file of January stays. An explicit
// DeleteOldLogFile is different: it raises small numbers to three and deletes.
TEST_P(AutoDeleteTest, OpeningDeletesOnlyAboveTenDays) {
  CreateLogFiles(LogFolder(), {u"2017-01-01.Log", u"2017-11-01.Log", u"2017-11-02.Log"});
  TLogFile log(lgInfomation, u"", Env());
  log.SetAutoDeleteDay(GetParam().auto_delete_day);
  log.Write(u"opened", lgInfomation);
  std::vector<std::u16string> expected = GetParam().remaining;
  // The opening that does the deletion also creates today's file.
  expected.push_back(u"2017-11-13.Log");
  EXPECT_EQ(Names(LogFolder()), Utf8Set(expected));
}

// Eleven days before the 13th is 2 November, so the file of the 1st goes; 31 days reach back to 13
// October and take only the one of January.
INSTANTIATE_TEST_SUITE_P(
    Limits, AutoDeleteTest,
    testing::Values(
        AutoDeleteCase{"Ten", 10, {u"2017-01-01.Log", u"2017-11-01.Log", u"2017-11-02.Log"}},
        AutoDeleteCase{"Negative", -1, {u"2017-01-01.Log", u"2017-11-01.Log", u"2017-11-02.Log"}},
        AutoDeleteCase{"Eleven", 11, {u"2017-11-02.Log"}},
        AutoDeleteCase{"ThirtyOne", 31, {u"2017-11-01.Log", u"2017-11-02.Log"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFolderTest, NewAgeLimitCountsFromTheNextOpening) {
  CreateLogFiles(LogFolder(), {u"2017-11-01.Log"});
  TLogFile log(lgInfomation, u"", Env());
  log.SetAutoDeleteDay(10);
  log.Write(u"opened", lgInfomation);
  // The file of 1 November is twelve days old and over the new limit, but the day file is open
  // already, so the next record deletes nothing.
  log.SetAutoDeleteDay(11);
  log.Write(u"no opening", lgInfomation);
  EXPECT_TRUE(fs::exists(InLog(u"2017-11-01.Log")));
  // The new suffix opens another file, and that opening applies the limit of eleven.
  log.ChangeSuffix(u"처리결과");
  EXPECT_FALSE(fs::exists(InLog(u"2017-11-01.Log")));
}

// ---- Version and copy -------------------------------------------------------

TEST_F(LogFolderTest, VersionSetBeforeTheFirstRecordShowsInItsHeader) {
  TLogFile log(lgInfomation, u"", Env());
  // Setting the first version writes a record, and this opens the file. The version has to be
  // stored before that, or the header would be written without it.
  log.SetAppVersion(u"1.0");
  const std::string first =
      DefaultHeader("1.0") + kRecordAtDefaultTime + "I:Application Version :1.0\r\n";
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), first);

  // A version was set before, so this one writes no record. It shows only in the next header,
  // which the change of suffix brings.
  log.SetAppVersion(u"2.0");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), first);
  log.ChangeSuffix(u"처리결과");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13처리결과.Log")), DefaultHeader("2.0"));
}

TEST_F(LogFolderTest, EmptyVersionWritesARecordAndLeavesTheVersionUnset) {
  TLogFile log(lgInfomation, u"", Env());
  // An empty version writes its record but still counts as not set, so 1.5 writes one too. The
  // header keeps no version, as it was written at the first of the two.
  log.SetAppVersion(u"");
  log.SetAppVersion(u"1.5");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kRecordAtDefaultTime + "I:Application Version :\r\n" +
                kRecordAtDefaultTime + "I:Application Version :1.5\r\n");
}

TEST_F(LogFolderTest, VersionRecordIsSubjectToTheLevelFilter) {
  TLogFile log(lgError, u"", Env());
  // The version record is below the log's level and is dropped before any file is opened. The
  // version is kept all the same and stands in the header that the first error brings.
  log.SetAppVersion(u"1.0");
  EXPECT_TRUE(IsEmptyFolder(root_));
  log.Write(u"failure", lgError);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader("1.0") + kRecordAtDefaultTime + "E:failure\r\n");
}

TEST_F(LogFolderTest, CopyBeforeAnyRecordLeavesTheStreamAsItWas) {
  TLogFile log(lgInfomation, u"", Env());
  // Position 9 makes the reset to 0 visible, which happens even with no file to copy.
  TMemoryStream stream{"previous content", 9};
  log.CopyCurrentLogData(stream);
  EXPECT_EQ(stream.data, "previous content");
  EXPECT_EQ(stream.position, 0u);
  EXPECT_TRUE(IsEmptyFolder(root_));
}

TEST_F(LogFolderTest, CopyReturnsExactlyTheFilesBytes) {
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"F", u"first", lgInfomation);
  log.Write(u"second 처리", lgError);
  // Old content and a position inside it show that the copy replaces everything instead of
  // appending or writing from the position.
  TMemoryStream stream{"a longer previous content than needed", 12};
  log.CopyCurrentLogData(stream);
  const std::string expected = DefaultHeader() + kRecordAtDefaultTime +
                               "I:F                   :first\r\n" + kRecordAtDefaultTime +
                               LogBytes("E:second 처리\r\n");
  EXPECT_EQ(stream.data, expected);
  // The log still has the file open here, so the records are on disk without closing it first.
  EXPECT_EQ(stream.data, ReadBytes(InLog(u"2017-11-13.Log")));
  EXPECT_EQ(stream.position, 0u);
}

TEST_F(LogFolderTest, CopyAfterADateChangeCopiesTheFileLastOpened) {
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"yesterday", lgInfomation);
  clock_.Set(At(2017, 11, 14, 9, 0, 0, 0));
  TMemoryStream stream;
  // The copy follows the file last opened and not the clock: only a record or an opening on
  // request moves the log to the new day.
  log.CopyCurrentLogData(stream);
  EXPECT_EQ(stream.data, DefaultHeader() + kRecordAtDefaultTime + "I:yesterday\r\n");
  EXPECT_FALSE(fs::exists(InLog(u"2017-11-14.Log")));
}

}  // namespace
}  // namespace morwick::logtest
