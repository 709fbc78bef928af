// The activity view (AddLog puts a line on top; a run records each line in
// the general log before the window shows it, then pumps) and the stop
// button while no run is going.
#include <gtest/gtest.h>

#include <QListView>
#include <QTimer>
#include <filesystem>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

using ActivityTest = WindowTest;

// The record of an activity line as the general log holds it.
QString GeneralRecord(const QString& message) {
  return InLogEncoding("[10:20:30 400]I:TForm1              :" + message);
}

class RunActivityTest : public ActivityTest {
 protected:
  // A transform run over one listed folder without files: its only line is
  // "작업시작".
  void RunOverAnEmptyFolder() {
    tree_.MakeFolder("empty");
    TForm1Access::AddPickedFolder(form(), tree_.Text("empty"));
    TForm1Access::StartWork(form());
  }
  testing::TempFolder tree_;
};

// The window only shows a line: lines it is given outside a run leave no
// record of their own.
TEST_F(ActivityTest, TwentyLinesLastOnTopAndNoRecordOfTheirOwn) {
  for (int i = 1; i <= 20; ++i) host().AddLog(QStringLiteral("line %1").arg(i).toStdU16String());

  const QStringList shown = TForm1Access::ActivityLines(form());
  ASSERT_EQ(shown.size(), 20);
  EXPECT_EQ(shown.first(), "line 20");
  EXPECT_EQ(shown.last(), "line 1");
  EXPECT_EQ(form().reLog->model()->index(0, 0).data().toString(), "line 20");
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
}

// During a run the run-state timer hands the activity lines to the view at
// every tick while they come slowly enough to be read, and at every third
// tick when they come faster.
TEST_F(ActivityTest, ARunsLinesReachTheViewAtEachTickUnlessTooManyToRead) {
  TForm1Access::Activity(form()).SetFlushedByCaller(true);
  const auto in_view = [this] { return form().reLog->model()->rowCount(); };
  const auto add = [this](int count) {
    for (int i = 0; i < count; ++i) host().AddLog(u"line");
  };

  add(20);
  TForm1Access::ShowRunProgress(form());
  EXPECT_EQ(in_view(), 20) << "a tick's worth of readable lines goes at once";
  add(21);
  TForm1Access::ShowRunProgress(form());
  EXPECT_EQ(in_view(), 20);
  add(500);
  TForm1Access::ShowRunProgress(form());
  EXPECT_EQ(in_view(), 20);
  TForm1Access::ShowRunProgress(form());
  EXPECT_EQ(in_view(), 541) << "every third tick hands over what waits";
  add(1);
  TForm1Access::ShowRunProgress(form());
  EXPECT_EQ(in_view(), 542);
  TForm1Access::Activity(form()).SetFlushedByCaller(false);
}

TEST_F(ActivityTest, EmptyLineGivesEmptyTopLine) {
  host().AddLog(u"before");
  host().AddLog(u"");

  EXPECT_EQ(TForm1Access::ActivityLines(form()), QStringList({"", "before"}));
}

// In the pump after a run's line, the line is in the general log and held
// for the view; the view itself draws it in a later pump (reading the held
// lines hands them to it), so this does not say that it was drawn.
TEST_F(RunActivityTest, LineIsLoggedAndHeldForTheViewBeforeThePumpRuns) {
  QStringList log_during_pump;
  QStringList view_during_pump;
  bool pumped = false;
  QTimer::singleShot(0, [&] {
    pumped = true;
    log_during_pump = ReadLogLines(LogFile(kGeneralLogName));
    view_during_pump = TForm1Access::ActivityLines(form());
  });

  RunOverAnEmptyFolder();

  ASSERT_TRUE(pumped) << "the start line is followed by a pump";
  ASSERT_FALSE(log_during_pump.isEmpty());
  EXPECT_EQ(log_during_pump.last(), GeneralRecord("작업시작"));
  EXPECT_EQ(view_during_pump, QStringList({"작업시작"}));
}

// The bytes of a Hangul activity line in the general log: UTF-8 on POSIX;
// on Windows the ANSI code page's, which holds Hangul under 949 and has "?"
// for each syllable under 1252.
TEST_F(RunActivityTest, HangulLineReachesGeneralLogInTheLogsEncoding) {
  RunOverAnEmptyFolder();

  std::string message;
#ifdef _WIN32
  switch (AnsiCodePage()) {
    case 949:
      message = "\xC0\xDB\xBE\xF7\xBD\xC3\xC0\xDB";
      break;
    case 1252:
      message = "????";
      break;
    default:
      FAIL() << "expected bytes are known for the code pages 949 and 1252, not " << AnsiCodePage();
  }
#else
  message = "\xEC\x9E\x91\xEC\x97\x85\xEC\x8B\x9C\xEC\x9E\x91";
#endif
  const std::string bytes = testing::ReadBytes(LogFile(kGeneralLogName));
  const std::string record = "[10:20:30 400]I:TForm1              :" + message + "\r\n";
  ASSERT_GE(bytes.size(), record.size());
  EXPECT_EQ(bytes.substr(bytes.size() - record.size()), record);
}

TEST_F(RunActivityTest, GeneralLogFileCreatedOnlyWithARunsFirstLine) {
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
  EXPECT_TRUE(std::filesystem::exists(LogFile(kProcessingLogName)));
  RunOverAnEmptyFolder();
  EXPECT_TRUE(std::filesystem::exists(LogFile(kGeneralLogName)));
  EXPECT_EQ(ReadLogLines(LogFile(kGeneralLogName)).size(), 3);  // header block, "작업시작"
}

TEST_F(ActivityTest, StopClickWithNoRunSetsFlagAndLeavesNoTrace) {
  ASSERT_FALSE(TForm1Access::StopFlag(form()));
  Click(form().bbStopWork);

  EXPECT_TRUE(TForm1Access::StopFlag(form()));
  EXPECT_TRUE(TForm1Access::ActivityLines(form()).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
  EXPECT_EQ(ReadLogLines(LogFile(kProcessingLogName)).size(), 2);  // the header block only
  Click(form().bbStopWork);
  EXPECT_TRUE(TForm1Access::StopFlag(form()));
}

}  // namespace
}  // namespace morwick
