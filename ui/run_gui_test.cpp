// The transform and restore buttons clicked in the real window over real
// temporary trees, for what only the window shows: the confirmation and the
// empty-list message with their captions, the records and activity lines a
// whole run leaves in the two log files and in reLog, a stop clicked with the
// real button inside a run's pump, the list cleared under a run ending it in
// the error box, and the bars and labels a run leaves behind.
//
// This executable is named "RunGui.Tests" (see CMakeLists.txt): its
// application title is "Rungui", so a box that shows the executable's file
// name is told apart from one that shows the title.
#include <gtest/gtest.h>

#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "log/day_log_names.h"
#include "platform/path.h"
#include "platform/testing/faulty_append_file.h"
#include "platform/text.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

constexpr char kApplicationTitle[] = "Rungui";
#ifdef _WIN32
constexpr char kExecutableFileName[] = "RunGui.Tests.exe";
#else
constexpr char kExecutableFileName[] = "RunGui.Tests";
#endif
constexpr char kStopLine[] = "작업중지!!!";
constexpr char kNoFoldersMessage[] = "작업대상폴더가 추가되지 않았습니다";

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A record line as the fixed clock stamps it, with its 20-character
// function-name field, as the log's encoding holds it.
QString Record(const QString& function_name, const QString& message) {
  return InLogEncoding("[10:20:30 400]I:" + function_name.leftJustified(20, QLatin1Char(' ')) +
                       ":" + message);
}
QString ActivityCopy(const QString& line) { return Record("TForm1", line); }

QStringList Reversed(const QStringList& lines) { return {lines.rbegin(), lines.rend()}; }

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below a folder: relative path -> the file's content, or "/"
// for a folder.
using TreeState = std::map<std::string, std::string>;

enum class Outcome { kMoved, kFailed, kSkipped };
struct PlannedFile {
  Outcome outcome;
  std::string new_name;  // the name a move goes to (moved and failed files)
};
// What each file of one folder comes to in a run, by its name.
using FolderPlan = std::map<std::string, PlannedFile>;

// A run's traces, oldest first.
struct RunTraces {
  QStringList activity;
  QStringList processing;  // the records after the header block
  QStringList general;
};

class RunGuiTest : public WindowTest {
 protected:
  void ListFolder(const std::string& relative) {
    modal_.PickInFolderDialog(QPath(tree_, relative));
    Click(form().Button1);
    ASSERT_EQ(modal_.Unanswered(), 0) << "the picker did not come for " << relative;
  }

  // The files the folder scan lists in `relative`, in the file system's
  // order, read here with the standard library.
  std::vector<std::string> ScanOrder(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(tree_, relative))) {
      if (entry.is_regular_file() && !IsHidden(entry.path()))
        names.push_back(testing::Bytes(entry.path().filename()));
    }
    return names;
  }

  TreeState Snapshot() const {
    TreeState state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree_.root())) {
      const std::string relative =
          testing::GenericBytes(std::filesystem::relative(entry.path(), tree_.root()));
      state[relative] = entry.is_directory() ? "/" : ReadWholeFile(entry.path());
    }
    return state;
  }

  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(FsPath(tree_, relative));
  }

  // A listed folder as the runs write it: with its trailing delimiter.
  QString RunPath(const std::string& relative) const {
    return QPath(tree_, relative) + Delimiter();
  }

  QStringList ProcessingLog() const { return ReadLogLines(LogFile(kProcessingLogName)); }

  // The general log's records, after its header block.
  QStringList GeneralRecords() const {
    const QStringList lines = ReadLogLines(LogFile(kGeneralLogName));
    EXPECT_GE(lines.size(), 2) << "no header block";
    if (lines.size() < 2) return {};
    EXPECT_EQ(lines[0], QString(88, QLatin1Char('*')));
    return lines.mid(2);
  }

  // The rows that the activity view reLog shows, top to bottom.
  QStringList ShownActivity() {
    const QStringList held = TForm1Access::ActivityLines(form());  // hands queued lines to views
    auto* view = form().findChild<QListView*>(QStringLiteral("reLog"));
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return {};
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
      rows.append(view->model()->index(row, 0).data().toString());
    EXPECT_EQ(rows, held) << "the view shows other lines than the window holds";
    return rows;
  }

  // Runs `action` once, in the first pump in which `ready` holds. A 0 ms
  // timer comes due in every pump of a run (each AddLog, before each file's
  // decision, after each folder), so `action` runs inside the run.
  void InFirstPumpWhere(std::function<bool()> ready, std::function<void()> action) {
    auto* watcher = new QTimer(&form());
    watcher->setInterval(0);
    QObject::connect(watcher, &QTimer::timeout, &form(), [watcher, ready, action] {
      if (!ready()) return;
      watcher->stop();
      watcher->deleteLater();
      action();
    });
    watcher->start();
  }
  std::function<bool()> LabelShows(const std::string& file_name) {
    return [this, file_name] { return form().LFileName->text() == Q(file_name); };
  }

  void ClickAnsweringYes(QPushButton* button) {
    modal_.PressInMessageBox(QMessageBox::Yes);
    Click(button);
  }
  // The same, with the message box that follows the Yes answered OK; what
  // that box showed.
  MessageBoxSeen ClickAnsweringYesThenOk(QPushButton* button) {
    modal_.PressInMessageBox(QMessageBox::Yes);
    MessageBoxSeen seen;
    modal_.PressInMessageBox(QMessageBox::Ok, &seen);
    Click(button);
    return seen;
  }

  // What one listed folder's files give, oldest first, in the order the
  // folder lists them now; the count line counts the planned moves.
  void ExpectFolder(RunTraces& run, RunDirection direction, const std::string& folder,
                    const FolderPlan& plan) {
    const QString path = RunPath(folder);
    run.activity << path;
    run.general << ActivityCopy(path);
    const std::vector<std::string> order = ScanOrder(folder);
    ASSERT_EQ(order.size(), plan.size()) << folder;
    int moved = 0;
    for (const std::string& name : order) {
      const auto planned = plan.find(name);
      ASSERT_NE(planned, plan.end()) << "not in the plan: " << name;
      const QString old_path = path + Q(name);
      const QString new_path = path + Q(planned->second.new_name);
      QString line;
      switch (planned->second.outcome) {
        case Outcome::kMoved:
          run.processing << Record("SUCC", "[" + old_path + "] >> [" + new_path + "]");
          line = old_path;
          ++moved;
          break;
        case Outcome::kFailed:
          run.processing << Record("FAIL", old_path);
          line = old_path + " - FAIL";
          break;
        case Outcome::kSkipped:
          run.processing << Record("SIIP", old_path);
          line = old_path + " - SKIP";
          break;
      }
      // The reverse mapping's record comes before the move is tried.
      if (direction == RunDirection::kRestore && planned->second.outcome != Outcome::kSkipped)
        run.general << Record("", "[" + Q(name) + "] > {" + Q(planned->second.new_name) + "]");
      run.activity << line;
      run.general << ActivityCopy(line);
    }
    const QString count_line =
        QString::number(moved) +
        (direction == RunDirection::kTransform ? "건 변형처리" : "건 복원처리");
    run.activity << count_line;
    run.general << ActivityCopy(count_line);
  }

  // A whole run over `plan`, the listed folders in list order.
  void ExpectRun(RunTraces& run, RunDirection direction,
                 const std::vector<std::pair<std::string, FolderPlan>>& plan) {
    run = {};
    run.activity << "작업시작";
    run.general << ActivityCopy("작업시작");
    for (const auto& [folder, files] : plan)
      ASSERT_NO_FATAL_FAILURE(ExpectFolder(run, direction, folder, files));
  }

  testing::TempFolder tree_;
};

// ---- the confirmation and the empty list ----

struct ButtonRow {
  const char* name;
  QPushButton* TForm1::*button;
  const char* question;
  const char* moved_from;  // a file that a Yes moves...
  const char* moved_to;    // ...to this name
  friend void PrintTo(const ButtonRow& row, std::ostream* out) { *out << row.name; }
};

const ButtonRow kButtonRows[] = {
    {"transform", &TForm1::Button2, "총 3 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?",
     "desk/report.docx", "desk/report^docxcv++"},
    {"restore", &TForm1::Button3, "총 3 개의 폴더내 모든 파일의 확장자를 복원하시겠습니까?",
     "other/photo^jpgcv++", "other/photo.jpg"},
};

class RunGuiButtonTest : public RunGuiTest, public ::testing::WithParamInterface<ButtonRow> {
 protected:
  QPushButton* Button() { return form().*(GetParam().button); }
};

TEST_P(RunGuiButtonTest, QuestionNamesFolderCountNoLeavesEverythingYesRuns) {
  tree_.WriteFile("desk/report.docx", "report");
  tree_.WriteFile("desk/sub/plan.xlsx", "plan");
  tree_.WriteFile("other/photo^jpgcv++", "photo");
  ListFolder("desk");
  ListFolder("other");
  ASSERT_EQ(ShownFolders(),
            QStringList({QPath(tree_, "desk"), QPath(tree_, "desk/sub"), QPath(tree_, "other")}));
  const TreeState before = Snapshot();
  const QStringList processing_before = ProcessingLog();

  MessageBoxSeen asked;
  modal_.PressInMessageBox(QMessageBox::No, &asked);
  Click(Button());

  EXPECT_EQ(asked.text.toStdString(), GetParam().question);
  EXPECT_EQ(asked.title.toStdString(), kExecutableFileName);
  EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(ShownActivity().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
  EXPECT_EQ(ProcessingLog(), processing_before);

  MessageBoxSeen asked_again;
  modal_.PressInMessageBox(QMessageBox::Yes, &asked_again);
  Click(Button());

  EXPECT_EQ(asked_again.text.toStdString(), GetParam().question);
  EXPECT_EQ(asked_again.title.toStdString(), kExecutableFileName);
  EXPECT_FALSE(Exists(GetParam().moved_from));
  EXPECT_TRUE(Exists(GetParam().moved_to));
  const QStringList shown = ShownActivity();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last(), "작업시작");
}

TEST_P(RunGuiButtonTest, EmptyListGivesOnlyPlainMessageTitledWithApplicationTitle) {
  tree_.WriteFile("desk/report.docx", "report");
  const TreeState before = Snapshot();
  const QStringList processing_before = ProcessingLog();

  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  Click(Button());

  EXPECT_EQ(seen.text.toStdString(), kNoFoldersMessage);
  EXPECT_EQ(seen.title.toStdString(), kApplicationTitle);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_TRUE(ShownActivity().isEmpty()) << "no 작업시작";
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
  EXPECT_EQ(ProcessingLog(), processing_before);
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RunGuiButtonTest, ::testing::ValuesIn(kButtonRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a transform, then a restore, end to end ----

TEST_F(RunGuiTest, TransformThenRestoreLeaveNamesRecordsAndActivityLines) {
  tree_.WriteFile("store/2016/report.docx", "report of 2016");
  tree_.WriteFile("store/2016/plan.xlsx", "plan, new");
  tree_.WriteFile("store/2016/plan^xlsxcv++", "plan, stored earlier");
  tree_.WriteFile("store/2016/03/memo.txt", "memo");
  tree_.WriteFile("store/2016/03/README", "no extension");
  tree_.WriteFile("archive/보고서.hwp", "hangul report");
  ListFolder("store/2016");
  ListFolder("archive");
  ASSERT_EQ(ShownFolders(), QStringList({QPath(tree_, "store/2016"), QPath(tree_, "store/2016/03"),
                                         QPath(tree_, "archive")}));
  const TreeState original = Snapshot();
  const QStringList processing_header = ProcessingLog();

  RunTraces transform;
  ASSERT_NO_FATAL_FAILURE(ExpectRun(
      transform, RunDirection::kTransform,
      {{"store/2016",
        {{"report.docx", {Outcome::kMoved, "report^docxcv++"}},
         {"plan.xlsx", {Outcome::kFailed, "plan^xlsxcv++"}},
         {"plan^xlsxcv++", {Outcome::kSkipped, ""}}}},
       {"store/2016/03",
        {{"memo.txt", {Outcome::kMoved, "memo^txtcv++"}}, {"README", {Outcome::kSkipped, ""}}}},
       {"archive", {{"보고서.hwp", {Outcome::kMoved, "보고서^hwpcv++"}}}}}));
  ClickAnsweringYes(form().Button2);

  const TreeState transformed = {
      {"archive", "/"},
      {"archive/보고서^hwpcv++", "hangul report"},
      {"store", "/"},
      {"store/2016", "/"},
      {"store/2016/03", "/"},
      {"store/2016/03/README", "no extension"},
      {"store/2016/03/memo^txtcv++", "memo"},
      {"store/2016/plan.xlsx", "plan, new"},
      {"store/2016/plan^xlsxcv++", "plan, stored earlier"},
      {"store/2016/report^docxcv++", "report of 2016"},
  };
  EXPECT_EQ(Snapshot(), transformed);
  EXPECT_EQ(ProcessingLog(), processing_header + transform.processing);
  EXPECT_EQ(GeneralRecords(), transform.general);
  EXPECT_EQ(ShownActivity(), Reversed(transform.activity));

  RunTraces restore;
  ASSERT_NO_FATAL_FAILURE(ExpectRun(
      restore, RunDirection::kRestore,
      {{"store/2016",
        {{"report^docxcv++", {Outcome::kMoved, "report.docx"}},
         {"plan.xlsx", {Outcome::kSkipped, ""}},
         {"plan^xlsxcv++", {Outcome::kFailed, "plan.xlsx"}}}},
       {"store/2016/03",
        {{"memo^txtcv++", {Outcome::kMoved, "memo.txt"}}, {"README", {Outcome::kSkipped, ""}}}},
       {"archive", {{"보고서^hwpcv++", {Outcome::kMoved, "보고서.hwp"}}}}}));
  ClickAnsweringYes(form().Button3);

  EXPECT_EQ(Snapshot(), original);
  EXPECT_EQ(ProcessingLog(), processing_header + transform.processing + restore.processing);
  EXPECT_EQ(GeneralRecords(), transform.general + restore.general);
  EXPECT_EQ(ShownActivity(), Reversed(transform.activity + restore.activity));
}

// A run's lines come far faster than the view's batches, a file's line a
// few microseconds after the last: the view holds every one of them, in
// order, the moment the run is over, before any batch of its own comes due
// and without anyone reading the lines (which would hand them over).
TEST_F(RunGuiTest, EveryLineOfARunIsInTheViewInOrderTheMomentTheRunEnds) {
  FolderPlan plan;
  for (int i = 0; i < 40; ++i) {
    const std::string stem = "file" + std::to_string(i);
    tree_.WriteFile("many/" + stem + ".txt", stem);
    plan[stem + ".txt"] = {Outcome::kMoved, stem + "^txtcv++"};
  }
  ListFolder("many");
  RunTraces run;
  ASSERT_NO_FATAL_FAILURE(ExpectRun(run, RunDirection::kTransform, {{"many", plan}}));

  ClickAnsweringYes(form().Button2);

  const QAbstractItemModel* view_rows = form().reLog->model();
  QStringList rows;
  for (int row = 0; row < view_rows->rowCount(); ++row)
    rows.append(view_rows->index(row, 0).data().toString());
  EXPECT_EQ(rows, Reversed(run.activity));
}

// ---- stop ----

TEST_F(RunGuiTest, StopClickedBeforeFilesDecisionFinishesThatFileThenStopsBothLoops) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    tree_.WriteFile(std::string("one/") + name, name);
  tree_.WriteFile("two/d.txt", "d");
  ListFolder("one");
  ListFolder("two");
  const std::vector<std::string> order = ScanOrder("one");
  ASSERT_EQ(order.size(), 3u);
  const std::string& in_hand = order[1];

  bool untouched_at_click = false;
  bool flag_after_click = false;
  InFirstPumpWhere(LabelShows(in_hand), [&] {
    untouched_at_click = Exists("one/" + in_hand);
    QTest::mouseClick(form().bbStopWork, Qt::LeftButton);
    flag_after_click = TForm1Access::StopFlag(form());
  });
  ClickAnsweringYes(form().Button2);

  EXPECT_TRUE(untouched_at_click) << "the click came before the file's decision";
  EXPECT_TRUE(flag_after_click) << "the click reached bbStopWorkClick inside the run";
  const auto transformed = [](const std::string& name) {
    return "one/" + name.substr(0, name.size() - 4) + "^txtcv++";
  };
  EXPECT_TRUE(Exists(transformed(order[0])));
  EXPECT_TRUE(Exists(transformed(in_hand))) << "the file in hand is finished";
  EXPECT_TRUE(Exists("one/" + order[2]));
  EXPECT_TRUE(Exists("two/d.txt"));
  const QString one = RunPath("one");
  EXPECT_EQ(ShownActivity(), QStringList({kStopLine, "2건 변형처리", kStopLine, one + Q(in_hand),
                                          one + Q(order[0]), one, "작업시작"}));
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_EQ(form().pgbFile->value(), 0);
  EXPECT_EQ(form().LPath->text(), one);
  EXPECT_EQ(form().LFileName->text(), Q(in_hand));
}

TEST_F(RunGuiTest, StopClickedWithNoRunIsClearedByTheNextRun) {
  tree_.WriteFile("one/a.txt", "a");
  tree_.WriteFile("one/b.txt", "b");
  tree_.WriteFile("two/c.txt", "c");
  ListFolder("one");
  ListFolder("two");
  Click(form().bbStopWork);
  ASSERT_TRUE(TForm1Access::StopFlag(form()));

  ClickAnsweringYes(form().Button2);

  EXPECT_TRUE(Exists("one/a^txtcv++"));
  EXPECT_TRUE(Exists("one/b^txtcv++"));
  EXPECT_TRUE(Exists("two/c^txtcv++"));
  const QStringList shown = ShownActivity();
  EXPECT_FALSE(shown.contains(kStopLine)) << shown.join(" | ").toStdString();
  EXPECT_EQ(shown.first(), "1건 변형처리");
  EXPECT_FALSE(TForm1Access::StopFlag(form()));
}

// ---- the list shrinking under a run ----

TEST_F(RunGuiTest, ListClearedDuringRunEndsItInErrorBoxWithBothBarsAtZero) {
  tree_.WriteFile("first/a.txt", "a");
  tree_.WriteFile("first/b.txt", "b");
  tree_.WriteFile("second/c.txt", "c");
  ListFolder("first");
  ListFolder("second");
  const std::vector<std::string> order = ScanOrder("first");
  ASSERT_EQ(order.size(), 2u);

  QStringList folders_after_clear{"not cleared"};
  InFirstPumpWhere(LabelShows(order[0]), [&] {
    QTest::mouseClick(form().Button4, Qt::LeftButton);
    folders_after_clear = ShownFolders();
  });
  MessageBoxSeen error;
  int path_bar_in_box = -1;
  int file_bar_in_box = -1;
  modal_.PressInMessageBox(QMessageBox::Yes);
  modal_.Expect([&](QWidget* dialog) {
    path_bar_in_box = form().pgbPath->value();
    file_bar_in_box = form().pgbFile->value();
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    error.title = box->windowTitle();
    error.text = box->text();
    error.icon = box->icon();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  Click(form().Button2);

  EXPECT_TRUE(folders_after_clear.isEmpty());
  EXPECT_EQ(error.text.toStdString(), "List index out of bounds (1)");
  EXPECT_EQ(error.title.toStdString(), kApplicationTitle);
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(path_bar_in_box, 0) << "the bars are reset before the box comes";
  EXPECT_EQ(file_bar_in_box, 0);
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_EQ(form().pgbFile->value(), 0);
  // The folder in hand was finished; the next entry was never read.
  EXPECT_TRUE(Exists("first/a^txtcv++"));
  EXPECT_TRUE(Exists("first/b^txtcv++"));
  EXPECT_TRUE(Exists("second/c.txt"));
  const QString first = RunPath("first");
  EXPECT_EQ(ShownActivity(), QStringList({"2건 변형처리", first + Q(order[1]), first + Q(order[0]),
                                          first, "작업시작"}));
  EXPECT_EQ(form().LPath->text(), first);
  EXPECT_EQ(form().LFileName->text(), Q(order[1]));
}

// ---- the bars and labels a run leaves ----

TEST_F(RunGuiTest, AfterEachRunBarsAtZeroLabelsShowLastFolderWithFilesAndLastFile) {
  tree_.WriteFile("yard/first.txt", "first");
  tree_.WriteFile("yard/inner/inner.txt", "inner");
  const std::string hidden_file = std::string("yard/inner/empty/") + kHiddenName;
  tree_.WriteFile(hidden_file, "hidden");  // the scan lists nothing here
  MarkHidden(tree_, hidden_file);
  ListFolder("yard");
  ASSERT_EQ(ShownFolders(), QStringList({QPath(tree_, "yard"), QPath(tree_, "yard/inner"),
                                         QPath(tree_, "yard/inner/empty")}));

  ClickAnsweringYes(form().Button2);
  ASSERT_TRUE(Exists("yard/inner/inner^txtcv++"));
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_EQ(form().pgbFile->value(), 0);
  EXPECT_EQ(form().LPath->text(), RunPath("yard/inner"));
  EXPECT_EQ(form().LFileName->text(), "inner.txt");

  ClickAnsweringYes(form().Button3);
  ASSERT_TRUE(Exists("yard/inner/inner.txt"));
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_EQ(form().pgbFile->value(), 0);
  EXPECT_EQ(form().LPath->text(), RunPath("yard/inner"));
  EXPECT_EQ(form().LFileName->text(), "inner^txtcv++") << "the name the file had when handled";
}

// What the bars stand at, as the run has set them (drawn or still kept).
struct BarsShown {
  int path_position, path_maximum, file_position, file_maximum;
  friend bool operator==(const BarsShown&, const BarsShown&) = default;
  friend void PrintTo(const BarsShown& bars, std::ostream* out) {
    *out << "path " << bars.path_position << "/" << bars.path_maximum << ", file "
         << bars.file_position << "/" << bars.file_maximum;
  }
};

// Every state the bars go through in a run, read in each of its pumps: the
// folder bar counts the listed folders begun, the file bar the files begun
// of the folder in hand, each reset at the end; a maximum of 0 shows as the
// empty bar (0 of 1); the maxima stay as last set.
TEST_F(RunGuiTest, BarsCountFoldersAndFilesInEveryPumpAndEndAtZero) {
  tree_.WriteFile("bars/a.txt", "a");
  tree_.WriteFile("bars/b.txt", "b");
  tree_.WriteFile("bars/sub/c.txt", "c");
  ListFolder("bars");
  ASSERT_EQ(ShownFolders(), QStringList({QPath(tree_, "bars"), QPath(tree_, "bars/sub")}));
  const auto now = [this] {
    return BarsShown{form().pgbPath->value(), form().pgbPath->maximum(), form().pgbFile->value(),
                     form().pgbFile->maximum()};
  };
  std::vector<BarsShown> seen;
  QTimer sampler;
  sampler.setInterval(0);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (seen.empty() || !(seen.back() == now())) seen.push_back(now());
  });
  sampler.start();
  ClickAnsweringYes(form().Button2);
  sampler.stop();

  ASSERT_TRUE(Exists("bars/sub/c^txtcv++"));
  EXPECT_EQ(seen, (std::vector<BarsShown>{{0, 100, 0, 100},
                                          {1, 2, 0, 1},
                                          {1, 2, 1, 2},
                                          {1, 2, 2, 2},
                                          {1, 2, 0, 2},
                                          {2, 2, 0, 2},
                                          {2, 2, 1, 1},
                                          {2, 2, 0, 1}}));
  EXPECT_EQ(now(), (BarsShown{0, 2, 0, 1}));
  // The drawn bars agree once the run is over.
  EXPECT_EQ(form().pgbPath->QProgressBar::value(), 0);
  EXPECT_EQ(form().pgbFile->QProgressBar::value(), 0);
}

// ---- a log that stops taking records ----

// The day logs cannot be written (their folder cannot be made, as in a
// program folder without write access): after the question's Yes, a plain
// message names the log folder and the likely cause, and nothing is renamed
// or started.
class RunGuiLogsNotWritableTest : public RunGuiTest {
 protected:
  void AdjustLogEnvironment(TLogFile::Environment& environment) override {
    logs_.WriteFile("file", "a file where the log folder would be made");
    environment.log_folder = logs_.Text("file") + platform::kPathDelimiter + u"LogFiles";
  }
};

TEST_F(RunGuiLogsNotWritableTest, ARunWhoseRecordsCannotBeWrittenRenamesNothing) {
  tree_.WriteFile("desk/report.docx", "report");
  ListFolder("desk");
  const TreeState before = Snapshot();

  const MessageBoxSeen refused = ClickAnsweringYesThenOk(form().Button2);

  const std::string folder = platform::ToUtf8(
      platform::WithTrailingDelimiter(logs_.Text("file") + platform::kPathDelimiter + u"LogFiles"));
  EXPECT_EQ(refused.text.toStdString(),
            "로그 파일을 쓸 수 없어 작업을 시작하지 않았습니다. 아무 파일도 변경되지 "
            "않았습니다.\n\n로그 폴더: " +
                folder +
                "\n\n쓰기 권한이 없는 폴더(예: Program Files)에 프로그램이 있거나, 다른 "
                "Morwick이 오늘의 로그 파일을 사용 중일 수 있습니다.");
  EXPECT_EQ(refused.title.toStdString(), kApplicationTitle);
  EXPECT_EQ(refused.buttons, QMessageBox::Ok);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(ShownActivity().isEmpty()) << "no 작업시작";
}

#ifdef _WIN32
// Another Morwick of the same day holds today's processing log (Windows
// lets no second writer open it) before this window opens its logs.
class RunGuiHeldLogTest : public RunGuiTest {
 protected:
  void AdjustLogEnvironment(TLogFile::Environment& environment) override {
    name_ = platform::ToUtf8(DayLogFileName(
        CivilDate{kClockTime.year, kClockTime.month, kClockTime.day}, kProcessingSuffix));
    logs_.WriteFile(name_, "");
    held_ = CreateFileW(FsPath(logs_, name_).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    (void)environment;
  }
  void TearDown() override {
    RunGuiTest::TearDown();
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
  }
  std::string name_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(RunGuiHeldLogTest, ARunWhoseProcessingLogAnotherProgramHoldsRenamesNothing) {
  ASSERT_NE(held_, INVALID_HANDLE_VALUE);
  tree_.WriteFile("desk/report.docx", "report");
  ListFolder("desk");
  const TreeState before = Snapshot();

  const MessageBoxSeen refused = ClickAnsweringYesThenOk(form().Button2);

  EXPECT_TRUE(
      refused.text.startsWith(QStringLiteral("로그 파일을 쓸 수 없어 작업을 시작하지 않았습니다.")))
      << refused.text.toStdString();
  EXPECT_TRUE(
      refused.text.contains(QStringLiteral("다른 Morwick이 오늘의 로그 파일을 사용 중일 수")));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(ShownActivity().isEmpty()) << "no 작업시작";
  EXPECT_TRUE(std::filesystem::is_empty(FsPath(logs_, name_))) << "nothing written into it";
}
#else
TEST(RunGuiHeldLogTest, ARunWhoseProcessingLogAnotherProgramHoldsRenamesNothing) {
  GTEST_SKIP() << "Windows only: POSIX has no share modes; a second writer appends";
}
#endif

class RunGuiLostRecordTest : public RunGuiTest {
 protected:
  // Both logs' header blocks and the start-up records get through; the
  // run's records do not.
  void AdjustLogEnvironment(TLogFile::Environment& environment) override {
    environment.new_writer = testing::FaultyWriters(faults_);
  }
  std::shared_ptr<testing::AppendFaults> faults_ = std::make_shared<testing::AppendFaults>();
};

// The window keeps its log rules (the run goes on, the records are
// dropped), but the operator is told once, at the first lost record.
TEST_F(RunGuiLostRecordTest, TheFirstLostRecordOfARunIsShownOnceAndTheRunGoesOn) {
  tree_.WriteFile("store/a.txt", "a");
  tree_.WriteFile("store/b.txt", "b");
  tree_.WriteFile("store/c.txt", "c");
  ListFolder("store");
  // Both day files are open before the writes start failing: the run may
  // begin, and loses its records on the way.
  ASSERT_TRUE(GvLogFileObj->EnsureOpen() && GvLogProcObj->EnsureOpen());
  faults_->failing_writes = 100000;
  ClickAnsweringYes(form().Button2);
  EXPECT_TRUE(Exists("store/a^txtcv++") && Exists("store/b^txtcv++") && Exists("store/c^txtcv++"));
  int told = 0;
  for (const QString& line : ShownActivity()) told += line.startsWith(QStringLiteral("로그기록실패!!! "));
  EXPECT_EQ(told, 1);
  EXPECT_EQ(ShownActivity().first(), QStringLiteral("3건 변형처리"));
}

}  // namespace
}  // namespace morwick
