// The last run of a log folder, from day logs that TLogFile wrote: several
// runs in one day, several days, several processes' header blocks in one
// file, a run past midnight, and day files that hold no run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_test_support.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/last_run.h"

namespace morwick::logtest {
namespace {

const std::u16string kProcessingSuffix = u"처리결과";

std::u16string Folder(const std::u16string& generic) {
  return morwick::testing::WithPlatformDelimiters(generic);
}

// One program's two logs, written as a run writes them.
class Process {
 public:
  Process(const TLogFile::Environment& env)
      : general_(lgInfomation, u"", env), processing_(lgInfomation, kProcessingSuffix, env) {}

  void Start() { general_.Write(u"TMorwickCli", u"작업시작", lgInfomation); }
  void Line(const std::u16string& line) { general_.Write(u"TMorwickCli", line, lgInfomation); }
  void Move(const std::u16string& folder, const std::u16string& old_name,
            const std::u16string& new_name) {
    Line(Folder(folder) + old_name);
    processing_.Write(u"SUCC", u"[%s] >> [%s]",
                      {Folder(folder) + old_name, Folder(folder) + new_name}, lgInfomation);
  }
  TLogFile& processing() { return processing_; }

 private:
  TLogFile general_;
  TLogFile processing_;
};

class LastRunTest : public LogFolderTest {
 protected:
  std::unique_ptr<Process> NewProcess(int pid) {
    TLogFile::Environment env = Env();
    env.process_id = pid;
    return std::make_unique<Process>(env);
  }
  void SetTime(int day, int hour, int minute, int second = 0) {
    clock_.Set(At(2017, 11, day, hour, minute, second, 0));
  }
  std::optional<LastRun> Find() const { return FindLastRun(LogFolder().u16string()); }
  std::u16string InLogText(const std::u16string& name) const {
    return platform::WithTrailingDelimiter(LogFolder().u16string()) + name;
  }
  static std::vector<std::u16string> Messages(const LastRun& run) {
    std::vector<std::u16string> messages;
    for (const SourcedRecord& record : run.records) {
      messages.emplace_back(record.record.Message());
    }
    return messages;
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
    window->processing().Write(u"SUCC", MoveMessage(u"/s/", u"a.txt", u"a^txtcv++"), lgInfomation);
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
    cli->Move(u"/store/2017/", u"b.doc", u"b^doccv++");
    cli->Move(u"/store/2016/", u"c.txt", u"c^txtcv++");
  }
  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(run->start, (LogStamp{10, 0, 0, 0}));
  EXPECT_EQ(run->pid, 4242);
  EXPECT_EQ(run->general_log, InLogText(u"2017-11-13.Log"));
  EXPECT_EQ(run->processing_logs,
            std::vector<std::u16string>{InLogText(u"2017-11-13처리결과.Log")});
  EXPECT_EQ(run->folders,
            (std::vector<std::u16string>{Folder(u"/store/2016/"), Folder(u"/store/2017/")}));
  EXPECT_EQ(run->MoveCount(), 3);
  EXPECT_EQ(run->left_out, 0);
  ASSERT_EQ(run->records.size(), 3u);
  EXPECT_EQ(run->records[1].source, InLogText(u"2017-11-13처리결과.Log"));
  EXPECT_EQ(run->records[1].record.Message(), MoveMessage(u"/store/2017/", u"b.doc", u"b^doccv++"));

  // What the plan makes of them: every move back, newest first.
  const UndoPlan plan = PlanUndo(run->records);
  EXPECT_EQ(plan.MoveCount(), 3);
  EXPECT_TRUE(plan.refused.empty());
}

// The window runs twice in a day with its logs open all along: the second
// run's moves are those stamped from its start on.
TEST_F(LastRunTest, TheLastOfTwoRunsOfOneProcess) {
  auto window = NewProcess(100);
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

// The window, then a command-line run, then the window again: three header
// blocks of two processes in each day file. The last run is the window's,
// and only the records under its own blocks from its start on are its.
TEST_F(LastRunTest, TheLastRunAmongTwoProcessesBlocks) {
  SetTime(13, 9, 0);
  NewProcess(100)->Start();
  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(200);
    cli->Start();
    cli->Move(u"/s/", u"a.txt", u"a^txtcv++");
  }
  SetTime(13, 11, 0);
  {
    auto window = NewProcess(100);
    window->Start();
    window->Move(u"/t/", u"b.txt", u"b^txtcv++");
    SetTime(13, 11, 0, 1);
    window->Move(u"/t/", u"c.txt", u"c^txtcv++");
  }
  // Another process's record after the start, under a block of its own.
  SetTime(13, 11, 5);
  NewProcess(300)->processing().Write(u"SUCC", MoveMessage(u"/u/", u"d.txt", u"d^txtcv++"),
                                      lgInfomation);

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->pid, 100);
  EXPECT_EQ(run->start, (LogStamp{11, 0, 0, 0}));
  EXPECT_EQ(Messages(*run),
            (std::vector<std::u16string>{MoveMessage(u"/t/", u"b.txt", u"b^txtcv++"),
                                         MoveMessage(u"/t/", u"c.txt", u"c^txtcv++")}));
  EXPECT_EQ(run->folders, std::vector<std::u16string>{Folder(u"/t/")});
  EXPECT_EQ(run->left_out, 1);
}

// The window keeps its general log open while a command-line run opens the
// same day file (POSIX only): the window's next start lies under the other
// process's block, so its moves, under the window's own block, are not the
// run's. They are counted, not taken.
TEST_F(LastRunTest, MovesUnderAnotherProcessesBlockAreLeftOutAndCounted) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a day file open for writing is shared with no other writer on "
                  "Windows";
#endif
  SetTime(13, 9, 0);
  auto window = NewProcess(100);
  window->Start();
  SetTime(13, 10, 0);
  {
    auto cli = NewProcess(200);
    cli->Start();  // a run that moved nothing
  }
  SetTime(13, 11, 0);
  window->Start();
  window->Move(u"/s/", u"a.txt", u"a^txtcv++");
  window->Move(u"/s/", u"b.txt", u"b^txtcv++");
  window.reset();

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->start, (LogStamp{11, 0, 0, 0}));
  EXPECT_EQ(run->pid, 200);
  EXPECT_TRUE(run->records.empty());
  EXPECT_EQ(run->left_out, 2);
}

// Day files sort by their dates; a later general file without a start, or
// another program's file, changes nothing.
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
  SetTime(15, 8, 0);
  NewProcess(3)->Line(u"a line, no run");
  WriteBytes(LogFolder() / "notes.Log",
             "[23:00:00 000]I:TForm1              :" + LogBytes("작업시작") + "\r\n");
  WriteBytes(LogFolder() / "2017-11-30.log", "not a day file of the logs");

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(run->pid, 2);
  EXPECT_EQ(Messages(*run),
            std::vector<std::u16string>{MoveMessage(u"/s/", u"new.txt", u"new^txtcv++")});
}

// A run past midnight goes on in the next day's processing file, under a
// block its process opened there.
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
  NewProcess(78)->processing().Write(u"SUCC", MoveMessage(u"/u/", u"d.txt", u"d^txtcv++"),
                                     lgInfomation);

  const std::optional<LastRun> run = Find();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->date, u"2017-11-13");
  EXPECT_EQ(Messages(*run),
            (std::vector<std::u16string>{MoveMessage(u"/s/", u"a.txt", u"a^txtcv++"),
                                         MoveMessage(u"/s/", u"b.txt", u"b^txtcv++"),
                                         MoveMessage(u"/t/", u"c.txt", u"c^txtcv++")}));
  EXPECT_EQ(run->processing_logs,
            (std::vector<std::u16string>{InLogText(u"2017-11-13처리결과.Log"),
                                         InLogText(u"2017-11-14처리결과.Log")}));
  EXPECT_EQ(run->records[1].source, InLogText(u"2017-11-14처리결과.Log"));
  EXPECT_EQ(run->folders, (std::vector<std::u16string>{Folder(u"/s/"), Folder(u"/t/")}));
  EXPECT_EQ(run->left_out, 1);
}

// A killed run's last record is handed on, for the plan to report.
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
  ASSERT_EQ(run->MoveCount(), 2);
  EXPECT_TRUE(run->records[1].record.cut_short);
  const UndoPlan plan = PlanUndo(run->records);
  EXPECT_EQ(plan.MoveCount(), 1);
  ASSERT_EQ(plan.refused.size(), 1u);
  EXPECT_EQ(plan.refused[0].why, Refusal::kCutShort);
}

}  // namespace
}  // namespace morwick::logtest
