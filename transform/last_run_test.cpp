// The last run of a log folder, from day logs that TLogFile wrote: several
// runs in one day, several days, several processes' header blocks in one
// file, a run past midnight, a clock set back, day files that hold no run,
// and logs that cannot tell one run's records from another's.
#include "transform/last_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_test_support.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick::logtest {
namespace {

const std::u16string kProcessingSuffix = u"처리결과";

std::u16string Folder(const std::u16string& generic) {
  return morwick::testing::WithPlatformDelimiters(generic);
}

// One program's two logs, written as a run writes them: a folder's line
// before its files, each file's record and then its line, the count line
// after the folder's files.
class Process {
 public:
  Process(const TLogFile::Environment& env, std::u16string sender)
      : general_(lgInfomation, u"", env),
        processing_(lgInfomation, kProcessingSuffix, env),
        sender_(std::move(sender)) {}
  ~Process() { EndFolder(); }

  void Start() {
    EndFolder();
    Line(u"작업시작");
  }
  void Line(const std::u16string& line) { general_.Write(sender_, line, lgInfomation); }
  void Move(const std::u16string& folder, const std::u16string& old_name,
            const std::u16string& new_name) {
    EnterFolder(folder);
    Record(folder, old_name, new_name);
    Line(Folder(folder) + old_name);
    ++moved_;
  }
  // A move's SUCC record alone: the line may follow later, or never.
  void Record(const std::u16string& folder, const std::u16string& old_name,
              const std::u16string& new_name) {
    processing_.Write(u"SUCC", u"[%s] >> [%s]",
                      {Folder(folder) + old_name, Folder(folder) + new_name}, lgInfomation);
  }
  void Skip(const std::u16string& folder, const std::u16string& name) {
    EnterFolder(folder);
    Line(Folder(folder) + name + u" - SKIP");
    processing_.Write(u"SIIP", Folder(folder) + name, lgInfomation);
  }
  TLogFile& general() { return general_; }
  TLogFile& processing() { return processing_; }

 private:
  void EnterFolder(const std::u16string& folder) {
    if (folder_ == Folder(folder)) return;
    EndFolder();
    folder_ = Folder(folder);
    Line(folder_);
  }
  void EndFolder() {
    if (folder_.empty()) return;
    Line(CountLine());
    folder_.clear();
    moved_ = 0;
  }
  std::u16string CountLine() const {
    const std::string digits = std::to_string(moved_);
    return std::u16string(digits.begin(), digits.end()) + u"건 변형처리";
  }

  TLogFile general_;
  TLogFile processing_;
  const std::u16string sender_;
  std::u16string folder_;
  int moved_ = 0;
};

class LastRunTest : public LogFolderTest {
 protected:
  std::unique_ptr<Process> NewProcess(int pid, const std::u16string& sender = u"TMorwickCli") {
    TLogFile::Environment env = Env();
    env.process_id = pid;
    return std::make_unique<Process>(env, sender);
  }
  void SetTime(int day, int hour, int minute, int second = 0) {
    clock_.Set(At(2017, 11, day, hour, minute, second, 0));
  }
  std::optional<LastRun> Find() const {
    LastRunSearch search = FindLastRun(LogFolder().u16string());
    EXPECT_EQ(search.unclear, "");
    return std::move(search.run);
  }
  // The reason the search gives for not telling the run apart.
  std::string Unclear() const {
    const LastRunSearch search = FindLastRun(LogFolder().u16string());
    EXPECT_FALSE(search.run.has_value());
    return search.unclear;
  }
  std::u16string InLogText(const std::u16string& name) const {
    return platform::WithTrailingDelimiter(LogFolder().u16string()) + name;
  }
  // The moves the run's records stand for, as their records' messages,
  // sorted: read back through its slices, as the undo plans them.
  static std::vector<std::u16string> Messages(const LastRun& run) {
    std::vector<std::u16string> messages;
    for (const PlannedFolder& folder : Plan(run).folders) {
      for (std::size_t k = 0; k < folder.moves.size(); ++k) {
        const NameMoveView move = folder.moves[k];
        std::u16string message(u"[");
        message.append(folder.path).append(move.to_name).append(u"] >> [");
        messages.push_back(message.append(folder.path).append(move.from_name).append(u"]"));
      }
    }
    std::sort(messages.begin(), messages.end());
    return messages;
  }
  static UndoPlan Plan(const LastRun& run) {
    UndoPlan plan = PlanUndoSlices(run.slices);
    EXPECT_TRUE(plan.AllProcessingLogs());
    return plan;
  }
  static std::vector<std::u16string> Folders(const LastRun& run) {
    std::vector<std::u16string> folders;
    for (const PlannedFolder& folder : Plan(run).folders) folders.push_back(folder.path);
    std::sort(folders.begin(), folders.end());
    return folders;
  }
  static std::vector<std::u16string> SlicePaths(const LastRun& run) {
    std::vector<std::u16string> paths;
    for (const LogSlice& slice : run.slices) paths.push_back(slice.path);
    return paths;
  }
  static std::vector<std::u16string> Sorted(std::vector<std::u16string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  static std::u16string MoveMessage(const std::u16string& folder, const std::u16string& old_name,
                                    const std::u16string& new_name) {
    std::u16string message(u"[");
    message.append(Folder(folder)).append(old_name).append(u"] >> [");
    return message.append(Folder(folder)).append(new_name).append(u"]");
  }
};

TEST_F(LastRunTest, NothingWithoutARun) {
  EXPECT_FALSE(Find().has_value()) << "no log folder";
  {
    auto window = NewProcess(100);
    window->Line(u"no run started");
  }
  EXPECT_FALSE(Find().has_value()) << "day files without a start";
  // A start that no header block names the process of (an edited file).
  WriteBytes(LogFolder() / "2017-11-14.Log",
             "[10:00:00 000]I:TForm1              :" + LogBytes("작업시작") + "\r\n");
  EXPECT_FALSE(Find().has_value()) << "a start under no header block";
}

TEST_F(LastRunTest, OneRunWithItsFoldersAndMoves) {
  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(4242);
    cli->Start();
    cli->Move(u"/store/2016/", u"a.txt", u"a^txtcv++");
    cli->Skip(u"/store/2016/", u"README");
    cli->Move(u"/store/2017/", u"b.doc", u"b^doccv++");
    cli->Move(u"/store/2016/", u"c.txt", u"c^txtcv++");
  }
  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(run->start, (LogStamp{10, 0, 0, 0}));
  EXPECT_EQ(run->pid, 4242);
  EXPECT_EQ(run->general_log, InLogText(u"2017-11-13.Log"));
  EXPECT_EQ(SlicePaths(*run), std::vector<std::u16string>{InLogText(u"2017-11-13처리결과.Log")});
  EXPECT_EQ(Folders(*run),
            (std::vector<std::u16string>{Folder(u"/store/2016/"), Folder(u"/store/2017/")}));
  EXPECT_EQ(run->moves, 3);
  EXPECT_EQ(Messages(*run), Sorted({MoveMessage(u"/store/2016/", u"a.txt", u"a^txtcv++"),
                                    MoveMessage(u"/store/2017/", u"b.doc", u"b^doccv++"),
                                    MoveMessage(u"/store/2016/", u"c.txt", u"c^txtcv++")}));
  EXPECT_TRUE(Plan(*run).refused.empty());
}

// The window runs twice in a day with its logs open all along: the second
// run's records are those after the ones paired with the first run's lines.
TEST_F(LastRunTest, TheLastOfTwoRunsOfOneProcess) {
  auto window = NewProcess(100, u"TForm1");
  SetTime(13, 9, 0);
  window->Start();
  window->Move(u"/s/", u"a.txt", u"a^txtcv++");
  window->Move(u"/s/", u"b.txt", u"b^txtcv++");
  SetTime(13, 11, 30);
  window->Start();
  window->Move(u"/s/", u"b^txtcv++", u"b.txt");
  window.reset();

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->start, (LogStamp{11, 30, 0, 0}));
  EXPECT_EQ(Messages(*run),
            std::vector<std::u16string>{MoveMessage(u"/s/", u"b^txtcv++", u"b.txt")});
}

// The stamps play no part: a clock set back during the run (or a run whose
// every record is stamped before its start) changes nothing.
TEST_F(LastRunTest, AClockSetBackDuringTheRunChangesNothing) {
  SetTime(13, 9, 0);
  {
    auto cli = NewProcess(1);
    cli->Start();
    cli->Move(u"/s/", u"early.txt", u"early^txtcv++");
  }
  SetTime(13, 12, 0);
  auto cli = NewProcess(2);
  cli->Start();
  cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
  SetTime(13, 8, 59, 59);  // before both starts
  cli->Move(u"/s/", u"b.txt", u"b^txtcv++");
  cli->Move(u"/t/", u"c.txt", u"c^txtcv++");
  cli.reset();

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->pid, 2);
  EXPECT_EQ(Messages(*run), Sorted({MoveMessage(u"/s/", u"a.txt", u"a^txtcv++"),
                                    MoveMessage(u"/s/", u"b.txt", u"b^txtcv++"),
                                    MoveMessage(u"/t/", u"c.txt", u"c^txtcv++")}));
}

// The window, then a command-line run, then the window again (a new
// session, so a new header block of the same pid): the last run is the
// window's, and only its own records are taken. A window session that
// never ran leaves an empty block behind, which changes nothing.
TEST_F(LastRunTest, TheLastRunAmongTwoProcessesBlocks) {
  SetTime(13, 9, 0);
  NewProcess(100, u"TForm1")->Start();
  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(200);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
  }
  SetTime(13, 11, 0);
  {
    auto window = NewProcess(100, u"TForm1");
    window->Start();
    window->Move(u"/t/", u"b.txt", u"b^txtcv++");
    window->Move(u"/t/", u"c.txt", u"c^txtcv++");
  }
  NewProcess(300, u"TForm1")->processing().EnsureOpen();

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->pid, 100);
  EXPECT_EQ(run->start, (LogStamp{11, 0, 0, 0}));
  EXPECT_EQ(Messages(*run), Sorted({MoveMessage(u"/t/", u"b.txt", u"b^txtcv++"),
                                    MoveMessage(u"/t/", u"c.txt", u"c^txtcv++")}));
  EXPECT_EQ(Folders(*run), std::vector<std::u16string>{Folder(u"/t/")});
}

// Two programs writing one day's files at once (POSIX lets them): the
// records under the last block are not all the last run's, and no rule of
// the layout tells which are. The search says so instead of guessing.
TEST_F(LastRunTest, TwoWritersAtOnceAreToldAndNotGuessed) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a day file open for writing is shared with no other writer on "
                  "Windows";
#endif
  SetTime(13, 9, 0);
  auto window = NewProcess(100, u"TForm1");
  window->Start();
  window->Move(u"/w/", u"a^txtcv++", u"a.txt");
  SetTime(13, 10, 0);
  auto cli = NewProcess(200);
  cli->Start();
  cli->Move(u"/c/", u"b.txt", u"b^txtcv++");
  window->Move(u"/w/", u"c^txtcv++", u"c.txt");  // under the command line's blocks
  cli->Move(u"/c/", u"d.txt", u"d^txtcv++");
  window.reset();
  cli.reset();
  EXPECT_NE(Unclear().find("another program"), std::string::npos) << Unclear();
}

// The same with two writers of one sender (two command-line runs): a
// folder's files are not all under its line.
TEST_F(LastRunTest, TwoRunsOfOneSenderAtOnceAreToldAndNotGuessed) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a day file open for writing is shared with no other writer on "
                  "Windows";
#endif
  SetTime(13, 9, 0);
  auto first = NewProcess(100);
  first->Start();
  first->Move(u"/a/", u"a.txt", u"a^txtcv++");
  auto second = NewProcess(200);
  second->Start();
  second->Move(u"/b/", u"b.txt", u"b^txtcv++");
  first->Move(u"/a/", u"c.txt", u"c^txtcv++");
  first.reset();
  second.reset();
  EXPECT_NE(Unclear().find("not in the folder"), std::string::npos) << Unclear();
}

// A run with --jobs: two workers' records and lines interleave, not alike
// in both files, and a kill left each worker's file in hand recorded
// without its line. Its records are all found, and only they.
TEST_F(LastRunTest, ARunWhoseWorkersInterleaveIsFoundWhole) {
  SetTime(13, 9, 0);
  {
    auto earlier = NewProcess(7);
    earlier->Start();
    earlier->Move(u"/a/", u"old.txt", u"old^txtcv++");
  }
  SetTime(13, 10, 0);
  auto run = NewProcess(8);
  run->Start();
  const auto record = [&](const std::u16string& folder, const std::u16string& name) {
    run->Record(folder, name + u".txt", name + u"^txtcv++");
  };
  const auto line = [&](const std::u16string& folder, const std::u16string& name) {
    run->Line(Folder(folder) + name + u".txt");
  };
  run->Line(Folder(u"/a/"));
  run->Line(Folder(u"/b/"));
  record(u"/a/", u"a1");
  record(u"/b/", u"b1");
  line(u"/b/", u"b1");
  line(u"/a/", u"a1");
  record(u"/b/", u"b2");
  record(u"/a/", u"a2");  // killed before either line
  run.reset();

  const std::optional<LastRun> found = Find();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pid, 8);
  EXPECT_EQ(found->moves, 4);
  EXPECT_EQ(Messages(*found),
            Sorted({MoveMessage(u"/a/", u"a1.txt", u"a1^txtcv++"),
                    MoveMessage(u"/a/", u"a2.txt", u"a2^txtcv++"),
                    MoveMessage(u"/b/", u"b1.txt", u"b1^txtcv++"),
                    MoveMessage(u"/b/", u"b2.txt", u"b2^txtcv++")}));
}

// In any order, a record without its line is allowed only as its folder's
// last: one before another record of its folder was lost on its way.
TEST_F(LastRunTest, ARecordWithoutItsLineAmongItsFoldersIsToldAndNotGuessed) {
  SetTime(13, 10, 0);
  {
    auto run = NewProcess(8);
    run->Start();
    run->Line(Folder(u"/a/"));
    run->Record(u"/a/", u"a1.txt", u"a1^txtcv++");
    run->Record(u"/a/", u"a2.txt", u"a2^txtcv++");
    run->Line(Folder(u"/a/") + u"a2.txt");
  }
  EXPECT_NE(Unclear().find("has no line"), std::string::npos) << Unclear();
}

// A line without its record, or records without their lines, leave the
// pairing, and with it the run's records, unknown.
TEST_F(LastRunTest, LinesAndRecordsThatDoNotPairAreToldAndNotGuessed) {
  SetTime(13, 9, 0);
  {
    auto cli = NewProcess(5);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
    cli->Line(Folder(u"/s/b.txt"));  // a moved file's line whose record was lost
  }
  EXPECT_NE(Unclear().find("has no record"), std::string::npos) << Unclear();

  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(6);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
    for (const char16_t* name : {u"x.txt", u"y.txt"}) {
      cli->Record(u"/s/", name, u"z^txtcv++");
    }
  }
  EXPECT_NE(Unclear().find("has no line"), std::string::npos) << Unclear();
}

// Day files sort by their dates; another program's file changes nothing,
// but a later day file that holds records without a start leaves the last
// run unknown.
TEST_F(LastRunTest, TheNewestDayFileWithAStart) {
  SetTime(12, 15, 0);
  {
    auto cli = NewProcess(1);
    cli->Start();
    cli->Move(u"/s/", u"old.txt", u"old^txtcv++");
  }
  SetTime(13, 8, 0);
  {
    auto cli = NewProcess(2);
    cli->Start();
    cli->Move(u"/s/", u"new.txt", u"new^txtcv++");
  }
  WriteBytes(LogFolder() / "notes.Log",
             "[23:00:00 000]I:TForm1              :" + LogBytes("작업시작") + "\r\n");
  WriteBytes(LogFolder() / "2017-11-30.log", "not a day file of the logs");
  SetTime(15, 8, 0);
  NewProcess(3)->processing().EnsureOpen();  // a window session that never ran

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(run->pid, 2);
  EXPECT_EQ(Messages(*run),
            std::vector<std::u16string>{MoveMessage(u"/s/", u"new.txt", u"new^txtcv++")});

  NewProcess(3)->Record(u"/u/", u"d.txt", u"d^txtcv++");
  EXPECT_NE(Unclear().find("no start of a run"), std::string::npos) << Unclear();
}

// A run past midnight goes on in the next day's files, under blocks its
// process opened there; another program's record there leaves it unknown.
TEST_F(LastRunTest, ARunPastMidnightTakesTheNextDaysMovesToo) {
  SetTime(13, 23, 59, 58);
  {
    auto cli = NewProcess(77);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
    SetTime(14, 0, 0, 1);
    cli->Move(u"/s/", u"b.txt", u"b^txtcv++");
    cli->Move(u"/t/", u"c.txt", u"c^txtcv++");
  }

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(Messages(*run), Sorted({MoveMessage(u"/s/", u"a.txt", u"a^txtcv++"),
                                    MoveMessage(u"/s/", u"b.txt", u"b^txtcv++"),
                                    MoveMessage(u"/t/", u"c.txt", u"c^txtcv++")}));
  EXPECT_EQ(SlicePaths(*run), (std::vector<std::u16string>{InLogText(u"2017-11-13처리결과.Log"),
                                                           InLogText(u"2017-11-14처리결과.Log")}));
  EXPECT_EQ(Folders(*run), (std::vector<std::u16string>{Folder(u"/s/"), Folder(u"/t/")}));

  NewProcess(78)->Record(u"/u/", u"d.txt", u"d^txtcv++");
  EXPECT_NE(Unclear().find("another program"), std::string::npos) << Unclear();
}

// A killed run's last record, cut short and without its line, is handed on
// for the plan to report.
TEST_F(LastRunTest, ARecordCutShortIsHandedOn) {
  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(5);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
  }
  const std::filesystem::path processing = InLog(u"2017-11-13처리결과.Log");
  WriteBytes(processing, ReadBytes(processing) + "[10:00:01 000]I:SUCC                :[" +
                             platform::ToUtf8(Folder(u"/s/b.txt")) + "] >> [");
  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->moves, 2);
  const UndoPlan plan = Plan(*run);
  EXPECT_EQ(plan.MoveCount(), 1);
  ASSERT_EQ(plan.refused.size(), 1u);
  EXPECT_EQ(plan.refused[0].why, Refusal::kCutShort);
}

}  // namespace
}  // namespace morwick::logtest
