// The two run buttons through the real window: the message for an empty
// list, the Yes/No question, a run after Yes, a close during a run, and an
// error that ends a run shown in the error box while the window goes on.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <filesystem>

#include "ui/handler_guard.h"
#include "ui/panels.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

#ifdef _WIN32
constexpr char kExecutableFileName[] = "ui_tests.exe";
#else
constexpr char kExecutableFileName[] = "ui_tests";
#endif

// One row per run button. The member pointer lets the same test body drive either button of
// whichever form the fixture holds.
struct RunButtonRow {
  const char* name;
  QPushButton* TForm1::*button;
  const char* question;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
  // raw bytes.
  friend void PrintTo(const RunButtonRow& row, std::ostream* out) { *out << row.name; }
};

class RunButtonsTest : public WindowTest, public ::testing::WithParamInterface<RunButtonRow> {
 protected:
  // The inner parentheses are needed: .* binds more loosely than a call, and GetParam() must be
  // resolved to a member pointer first.
  QPushButton* RunButton() { return form().*(GetParam().button); }

  // Lists two folders, store and store/2016, which is where the 2 in the expected questions comes
  // from. The folder choice is set up before the click that needs it. A failed ASSERT leaves this
  // helper but not the test that called it.
  void ListStore() {
    tree_.WriteFile("store/report.docx", "x");
    tree_.WriteFile("store/2016/plan.xlsx", "x");
    modal_.PickInFolderDialog(QPath(tree_, "store"));
    Click(form().Button1);
    ASSERT_EQ(ShownFolders().size(), 2);
  }

  testing::TempFolder tree_;
};

TEST_P(RunButtonsTest, EmptyListShowsPlainMessageAndRunsNothing) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  Click(RunButton());

  EXPECT_EQ(seen.text.toStdString(), "작업대상폴더가 추가되지 않았습니다");
  // This title has no extension on any platform, while the question's title below is the
  // executable's file name, which ends in .exe on Windows.
  EXPECT_EQ(seen.title.toStdString(), "ui_tests");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_TRUE(TForm1Access::ActivityLines(form()).isEmpty());
  // No run also means no general log: the file must not even have been created.
  EXPECT_FALSE(std::filesystem::exists(LogFile(kGeneralLogName)));
}

TEST_P(RunButtonsTest, QuestionWithFolderCountAnsweredNoChangesNothing) {
  ListStore();
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::No, &seen);
  Click(RunButton());

  EXPECT_EQ(seen.text.toStdString(), GetParam().question);
  EXPECT_EQ(seen.title.toStdString(), kExecutableFileName);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(seen.default_button, QMessageBox::Yes);
  EXPECT_EQ(seen.modality, Qt::WindowModal);
  EXPECT_EQ(seen.owner, &form());
  EXPECT_TRUE(TForm1Access::ActivityLines(form()).isEmpty());
  // After a run the file would be called report^docxcv++, so the old name still being there shows
  // that No stopped it.
  EXPECT_TRUE(std::filesystem::exists(FsPath(tree_, "store/report.docx")));
}

// The last argument turns each row's name into the test's suffix, so a failure reads as transform
// or restore instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RunButtonsTest,
    ::testing::Values(RunButtonRow{"transform", &TForm1::Button2,
                                   "총 2 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?"},
                      RunButtonRow{"restore", &TForm1::Button3,
                                   "총 2 개의 폴더내 모든 파일의 확장자를 복원하시겠습니까?"}),
    [](const auto& info) { return std::string(info.param.name); });

class RunTest : public WindowTest {
 protected:
  void ListFolder(const std::string& relative) {
    modal_.PickInFolderDialog(QPath(tree_, relative));
    Click(form().Button1);
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(FsPath(tree_, relative));
  }
  // Calls `action` once, as soon as the run has begun on a folder's files.
  void WhenRunReachesFiles(std::function<void()> action) {
    // Owned by the form, so it goes away with the window even if the run never starts.
    auto* watcher = new QTimer(&form());
    // An interval of 0 fires whenever the event loop is free, so the action gets its turn only
    // when the run lets events through.
    watcher->setInterval(0);
    QObject::connect(watcher, &QTimer::timeout, [this, watcher, action] {
      // The label holds this starting text until a run gives it a folder; until then each tick
      // does nothing.
      if (form().LPath->text() == QStringLiteral("경로명")) return;
      // Stopped before the action, which may process events itself and would otherwise be entered
      // again by the next tick.
      watcher->stop();
      action();
    });
    watcher->start();
  }

  testing::TempFolder tree_;
};

TEST_F(RunTest, YesTransformsThenRestoreBringsNamesBack) {
  tree_.WriteFile("store/report.docx", "x");
  tree_.WriteFile("store/2016/plan.xlsx", "x");
  ListFolder("store");

  modal_.PressInMessageBox(QMessageBox::Yes);
  Click(form().Button2);
  // The dot becomes ^ and cv++ is appended: report.docx turns into report^docxcv++.
  EXPECT_TRUE(Exists("store/report^docxcv++"));
  EXPECT_TRUE(Exists("store/2016/plan^xlsxcv++"));
  const QStringList lines = TForm1Access::ActivityLines(form());
  ASSERT_FALSE(lines.isEmpty());
  // Newest lines come first in the list, so last() is the first line the run logged.
  EXPECT_EQ(lines.last(), "작업시작");
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_EQ(form().pgbFile->value(), 0);

  modal_.PressInMessageBox(QMessageBox::Yes);
  Click(form().Button3);
  EXPECT_TRUE(Exists("store/report.docx"));
  EXPECT_TRUE(Exists("store/2016/plan.xlsx"));
  // Two files were restored, one in each folder, yet the newest line counts 1.
  EXPECT_EQ(TForm1Access::ActivityLines(form()).first(), "1건 복원처리");
}

// What Qt has drawn, read past TLabel's and TProgressBar's own answers
// (those give the state a run has set, drawn or not yet).
QString DrawnText(const QLabel* label) { return label->text(); }
// value() is not virtual, so the pointer's static type picks QProgressBar's version and passes
// over a kept position.
int DrawnValue(const QProgressBar* bar) { return bar->value(); }

// Reads what is drawn after the click returns, so a run that ended without a final ShowLatest
// would leave old text or a bar short of 0 and fail here.
TEST_F(RunTest, BarsAndLabelsAreDrawnAsEachRunLeftThemWhenItEnds) {
  tree_.WriteFile("store/report.docx", "x");
  ListFolder("store");
  // The path label shows the folder with a trailing delimiter, so one is added to the expected
  // text.
  const QString store = QPath(tree_, "store") + Delimiter();

  modal_.PressInMessageBox(QMessageBox::Yes);
  Click(form().Button2);
  ASSERT_TRUE(Exists("store/report^docxcv++"));
  EXPECT_EQ(DrawnText(form().LPath), store);
  EXPECT_EQ(DrawnText(form().LFileName), "report.docx");
  EXPECT_EQ(DrawnValue(form().pgbPath), 0);
  EXPECT_EQ(DrawnValue(form().pgbFile), 0);
  for (const QLabel* label : {form().LPath, form().LFileName})
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));

  modal_.PressInMessageBox(QMessageBox::Yes);
  Click(form().Button3);
  ASSERT_TRUE(Exists("store/report.docx"));
  // The file label holds the name as it was before the rename: the changed name in a restore, the
  // plain one in the transform above.
  EXPECT_EQ(DrawnText(form().LFileName), "report^docxcv++");
  EXPECT_EQ(DrawnValue(form().pgbPath), 0);
  EXPECT_EQ(DrawnValue(form().pgbFile), 0);
}

// The close request comes from inside the run, through the watcher. All five files must still be
// renamed, and the window may go only afterwards.
TEST_F(RunTest, CloseDuringRunKeepsWindowUpUntilRunEndsThenCloses) {
  for (int i = 0; i < 5; ++i) tree_.WriteFile("store/file" + std::to_string(i) + ".txt", "x");
  ListFolder("store");
  // Starts as false, so a watcher that never fires fails the test too.
  bool visible_after_close = false;
  WhenRunReachesFiles([&] {
    form().close();
    visible_after_close = form().isVisible();
  });

  modal_.PressInMessageBox(QMessageBox::Yes);
  Click(form().Button2);

  EXPECT_TRUE(visible_after_close) << "the window stays up while the run goes on";
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(Exists("store/file" + std::to_string(i) + "^txtcv++")) << i;
  EXPECT_FALSE(form().isVisible()) << "the close takes effect when the run's handler returns";
}

TEST_F(RunTest, CloseWithNoRunClosesAtOnceWithoutAsking) {
  form().close();
  EXPECT_FALSE(form().isVisible());  // any question would have failed the test as unexpected
}

// Files in three folders leave the run more to visit after the first, when the watcher empties the
// list under it. The next access by index fails, and that error must end the run without taking
// the window down.
TEST_F(RunTest, ListClearedDuringRunEndsItInErrorBoxAndWindowGoesOn) {
  tree_.WriteFile("store/a/one.txt", "x");
  tree_.WriteFile("store/b/two.txt", "x");
  tree_.WriteFile("store/three.txt", "x");
  ListFolder("store");
  WhenRunReachesFiles([&] { Click(form().Button4); });
  MessageBoxSeen error;
  // Both answers are queued before the click, in the order the boxes appear: Yes to the question,
  // then Ok to the error.
  modal_.PressInMessageBox(QMessageBox::Yes);
  modal_.PressInMessageBox(QMessageBox::Ok, &error);

  Click(form().Button2);

  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(error.title.toStdString(), "ui_tests");
  EXPECT_TRUE(error.text.startsWith("List index out of bounds")) << error.text.toStdString();
  // The handler count must drop back to 0 although the run ended by an error.
  EXPECT_EQ(RunningHandlers(), 0);
  EXPECT_EQ(form().pgbPath->value(), 0);
  EXPECT_TRUE(form().isVisible());
  // A line logged now must still reach the list, which shows that the window works after the
  // failure.
  host().AddLog(u"afterwards");
  EXPECT_EQ(TForm1Access::ActivityLines(form()).first(), "afterwards");
}

}  // namespace
}  // namespace morwick
