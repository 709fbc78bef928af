// What the folder picker leaves behind once it is closed: no watch on the
// folders it showed, so that a run's renames in a picked folder cost the
// window nothing; and still, each time it opens, folders as they are now,
// starting at the last folder picked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

#ifdef __linux__
// The inode numbers that the process's inotify instances watch, read from
// /proc (each watch is a line "inotify wd:N ino:HEX sdev:...").
std::set<unsigned long> WatchedInodes() {
  std::set<unsigned long> inodes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream info(entry.path());
    std::string line;
    while (std::getline(info, line)) {
      if (line.rfind("inotify ", 0) != 0) continue;
      const std::size_t at = line.find(" ino:");
      if (at != std::string::npos) inodes.insert(std::stoul(line.substr(at + 5), nullptr, 16));
    }
  }
  return inodes;
}

unsigned long InodeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}
#endif

class FolderPickerTest : public WindowTest {
 protected:
  QString P(const std::string& relative) const { return QPath(tree_, relative); }
  testing::TempFolder tree_;
};

TEST_F(FolderPickerTest, FolderPickedFromInsideIsNotWatchedOnceThePickerIsClosed) {
#ifndef __linux__
  GTEST_SKIP() << "POSIX only: reads the process's inotify watches from /proc (Linux)";
#else
  tree_.WriteFile("store/report.docx", "x");
  tree_.WriteFile("store/2016/plan.xlsx", "x");
  const unsigned long store = InodeOf(tree_.root() / "store");

  bool watched_while_open = false;
  modal_.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    picker->setDirectory(P("store"));  // the operator opens the folder itself
    watched_while_open = WatchedInodes().count(store) == 1;
    static_cast<QDialog*>(picker)->accept();  // QFileDialog keeps its accept() protected
  });
  Click(form().Button1);
  ASSERT_EQ(modal_.Unanswered(), 0);
  ASSERT_EQ(ShownFolders(), QStringList({P("store"), P("store/2016")}));

  EXPECT_TRUE(watched_while_open) << "the open picker follows its folder";
  EXPECT_EQ(WatchedInodes().count(store), 0u) << "the closed picker still watches the folder";
#endif
}

// The names the picker's folder model holds in the folder the picker shows.
QStringList NamesShown(QFileDialog* picker) {
  QStringList names;
  auto* model = picker->findChild<QFileSystemModel*>();
  if (model == nullptr) return names;
  const QModelIndex folder = model->index(picker->directory().absolutePath());
  for (int row = 0; row < model->rowCount(folder); ++row)
    names.append(model->index(row, 0, folder).data().toString());
  return names;
}

TEST_F(FolderPickerTest, FolderMadeWhileThePickerWasClosedIsShownWhenItOpens) {
  tree_.MakeFolder("store");
  modal_.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    picker->setDirectory(QPath(tree_));
    EXPECT_TRUE(QTest::qWaitFor([&] { return NamesShown(picker).contains("store"); }, 5000));
    // Chosen by name in its parent, which stays shown.
    auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("store"));
    static_cast<QDialog*>(picker)->accept();  // QFileDialog keeps its accept() protected
  });
  Click(form().Button1);
  ASSERT_EQ(ShownFolders(), QStringList({P("store")}));

  tree_.MakeFolder("fresh");
  bool fresh_shown = false;
  QString shown_folder;
  modal_.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    shown_folder = QDir::toNativeSeparators(picker->directory().absolutePath());
    fresh_shown = QTest::qWaitFor([&] { return NamesShown(picker).contains("fresh"); }, 5000);
    picker->reject();
  });
  Click(form().Button1);
  ASSERT_EQ(modal_.Unanswered(), 0);
  EXPECT_EQ(shown_folder, QPath(tree_)) << "opens at the last folder picked, in its parent";
  EXPECT_TRUE(fresh_shown) << NamesShown(form().FileOpenDialog1).join(", ").toStdString();
}

// Key events and clicks as the platform delivers them: to the window,
// which hands them to an open pop-up first (QTest's widget overloads would
// go past it).
void TypeIntoWindow(QWindow* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

void ClickInWindow(QWidget* widget) {
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                    widget->mapTo(top, widget->rect().center()));
}

// The operator types a path into the picker's name field, where the
// completion pop-up offers "store", "store2" and "store3", and presses
// Enter. The pop-up closes with the picker, so the next click in the window
// reaches the button it is meant for.
TEST_F(FolderPickerTest, TypedPathAndEnterCloseTheCompletionPopupWithThePicker) {
  for (const char* folder : {"store", "store2", "store3"}) tree_.MakeFolder(folder);
  bool popup_shown = false;
  modal_.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    picker->setDirectory(QPath(tree_));
    auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    name->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 5000));
    TypeIntoWindow(picker->windowHandle(), P("store"));
    popup_shown = QTest::qWaitFor(
        [&] {
          QWidget* popup = QApplication::activePopupWidget();
          return popup != nullptr && popup->isVisible();
        },
        5000);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Return);
    if (picker->isVisible()) {
      ADD_FAILURE() << "Enter did not close the picker";
      picker->reject();
    }
  });
  Click(form().Button1);
  ASSERT_EQ(modal_.Unanswered(), 0);
  ASSERT_TRUE(popup_shown) << "the name field offered no completion";
  ASSERT_EQ(ShownFolders(), QStringList({P("store")}));

  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a pop-up outlived the picker";
  ClickInWindow(form().bbStopWork);
  EXPECT_TRUE(TForm1Access::StopFlag(form())) << "the click after the picker was swallowed";
}

TEST_F(FolderPickerTest, NextPickerStartsAtTheLastFolderPickedAfterACancelToo) {
  tree_.MakeFolder("store/2016");
  modal_.PickInFolderDialog(P("store/2016"));
  Click(form().Button1);
  modal_.CancelFolderDialog();
  Click(form().Button1);

  QString offered_folder;
  QString offered_name;
  modal_.ReadFolderDialogOffer(&offered_folder, &offered_name);
  Click(form().Button1);
  ASSERT_EQ(modal_.Unanswered(), 0);
  EXPECT_EQ(offered_folder, P("store"));
  EXPECT_EQ(offered_name, "2016");
  EXPECT_EQ(form().findChildren<QFileDialog*>().size(), 1);
}

// Outside the tests the folder button asks Windows for its own folder
// picker. The offscreen platform has no such dialog, so Qt shows its own
// there, and the question asked can be read from it.
TEST_F(FolderPickerTest, NormalUseAsksForTheSystemsPickerOnWindowsOnly) {
  struct NormalUse {
    NormalUse() { SetWidgetFolderPickerForTests(false); }
    ~NormalUse() { SetWidgetFolderPickerForTests(true); }
  } normal_use;
  tree_.MakeFolder("store");
  bool widget_dialog_asked = false;
  modal_.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    widget_dialog_asked = picker->testOption(QFileDialog::DontUseNativeDialog);
    picker->reject();
  });
  Click(form().Button1);
  ASSERT_EQ(modal_.Unanswered(), 0);

#ifdef _WIN32
  EXPECT_TRUE(UsesSystemFolderPicker());
  EXPECT_FALSE(widget_dialog_asked) << "Windows' own folder picker was not asked for";
#else
  EXPECT_FALSE(UsesSystemFolderPicker());
  EXPECT_TRUE(widget_dialog_asked) << "Qt's own dialog everywhere but Windows";
#endif
  EXPECT_TRUE(ShownFolders().isEmpty());
}

TEST_F(FolderPickerTest, TestHookAsksForQtsOwnPickerEverywhere) {
  EXPECT_FALSE(UsesSystemFolderPicker());
  EXPECT_TRUE(form().FileOpenDialog1->testOption(QFileDialog::DontUseNativeDialog));
}

}  // namespace
// The picker keeps its history in Qt's user settings; a test process keeps
// those in a temporary folder of its own, never in the real user's.
TEST(QtUserSettingsTest, LiveInTheTestProcesssTemporaryFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Qt keeps these settings in the registry on Windows";
#endif
  const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  EXPECT_TRUE(settings.fileName().startsWith(QDir::tempPath() + QLatin1Char('/')))
      << settings.fileName().toStdString();
}

}  // namespace morwick
