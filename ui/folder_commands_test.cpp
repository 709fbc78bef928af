// The folder list's three commands through the real window: the folder
// button with its picker, the pop-up menu's "선택폴더 제외" and the clear
// button, on real temporary folder trees.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <set>
#include <vector>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

class FolderCommandsTest : public WindowTest {
 protected:
  QString P(const std::string& relative = "") const { return QPath(tree_, relative); }

  // The folder button, with the picker answered by picking `relative`.
  void PickWithButton(const std::string& relative) {
    modal_.PickInFolderDialog(P(relative));
    Click(form().Button1);
    ASSERT_EQ(modal_.Unanswered(), 0);
  }

  // Right-click in the list at `at` (viewport coordinates), then the pop-up
  // menu's one item. QTest's mouse click goes straight to the widget, so the
  // context-menu event that the platform sends after a right press is sent
  // here.
  void ExcludeThroughPopupMenu(QPoint at) {
    OpenPopupMenu(at);
    ChooseExclude();
  }

  void OpenPopupMenu(QPoint at) {
    QWidget* viewport = form().lvPathList->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().PopupMenu1->isVisible(); }, 5000))
        << "the pop-up menu did not open";
  }

  void ChooseExclude() {
    QMenu* menu = form().PopupMenu1;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form().N1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
  }

  // The selected rows of the list, top to bottom.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& row : form().lvPathList->selectionModel()->selectedRows())
      rows.push_back(row.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Below the last entry, where no row is.
  QPoint EmptySpace() const {
    const int last = form().lvPathList->model()->rowCount() - 1;
    const QRect bottom = form().lvPathList->visualRect(form().lvPathList->model()->index(last, 0));
    return QPoint(5, bottom.bottom() + 20);
  }

  void SelectWithLeftClick(int row) {
    QTest::mouseClick(form().lvPathList->viewport(), Qt::LeftButton, {}, RowCentre(row));
    ASSERT_EQ(SelectedRows(), std::vector<int>({row}));
  }

  QPoint RowCentre(int row) const {
    return form().lvPathList->visualRect(form().lvPathList->model()->index(row, 0)).center();
  }

  // Entries are in depth-first pre-order below `picked`: `picked` first, and
  // every folder directly followed by all the folders below it.
  void ExpectPreOrder(const QStringList& entries) const {
    ASSERT_FALSE(entries.isEmpty());
    for (int i = 0; i < entries.size(); ++i) {
      const QString prefix = entries[i] + Delimiter();
      int below = 0;
      for (const QString& other : entries) below += other.startsWith(prefix) ? 1 : 0;
      for (int j = i + 1; j <= i + below; ++j)
        EXPECT_TRUE(j < entries.size() && entries[j].startsWith(prefix))
            << entries[i].toStdString() << " is not directly followed by its subtree";
    }
  }

  std::set<QString> AsSet(const QStringList& entries) const {
    return std::set<QString>(entries.begin(), entries.end());
  }

  testing::TempFolder tree_;
};

TEST_F(FolderCommandsTest, PickedFolderThenItsSubtreeDepthFirstHiddenSkipped) {
  const std::string hidden = std::string("store/") + kHiddenName;
  for (const std::string& folder : {std::string("store/2016/01/deep"), std::string("store/2016/02"),
                                    std::string("store/2017/11"), std::string("store/a.b"),
                                    hidden + "/below", std::string("store/2018")})
    tree_.MakeFolder(folder);
  MarkHidden(tree_, hidden);
  tree_.WriteFile("store/2016/report.docx", "x");
  tree_.WriteFile("store/notes.txt", "x");

  PickWithButton("store");

  const QStringList shown = ShownFolders();
  EXPECT_EQ(shown.value(0), P("store"));
  EXPECT_EQ(AsSet(shown), AsSet({P("store"), P("store/2016"), P("store/2016/01"),
                                 P("store/2016/01/deep"), P("store/2016/02"), P("store/2017"),
                                 P("store/2017/11"), P("store/a.b"), P("store/2018")}));
  EXPECT_EQ(shown.size(), 9);
  ExpectPreOrder(shown);
  EXPECT_EQ(TForm1Access::Folders(form()).Count(), shown.size()) << "the view shows the core list";
}

TEST_F(FolderCommandsTest, HiddenFolderPickedDirectlyIsListedAndWalked) {
  const std::string hidden = std::string("store/") + kHiddenName;
  tree_.MakeFolder(hidden + "/below");
  MarkHidden(tree_, hidden);
  PickWithButton(hidden);
  EXPECT_EQ(ShownFolders(), QStringList({P(hidden), P(hidden + "/below")}));
}

TEST_F(FolderCommandsTest, FolderWithoutSubfoldersAddsOneEntry) {
  tree_.WriteFile("lonely/file.txt", "x");
  PickWithButton("lonely");
  EXPECT_EQ(ShownFolders(), QStringList({P("lonely")}));
}

TEST_F(FolderCommandsTest, ListedFolderPickedAgainChangesNothingUntilCleared) {
  tree_.MakeFolder("Store/sub");
  // The same text ignoring case: the same folder on Windows, which the list
  // has already; another folder on POSIX, which it lists as such.
  tree_.MakeFolder("STORE");
  PickWithButton("Store");
  QStringList first = ShownFolders();
  ASSERT_EQ(first, QStringList({P("Store"), P("Store/sub")}));

  tree_.MakeFolder("Store/new");
  PickWithButton("STORE");
#ifndef _WIN32
  first.append(P("STORE"));
#endif
  EXPECT_EQ(ShownFolders(), first);
  PickWithButton("Store");
  EXPECT_EQ(ShownFolders(), first) << "subfolders made since are not picked up";

  Click(form().Button4);
  PickWithButton("Store");
  EXPECT_EQ(AsSet(ShownFolders()), AsSet({P("Store"), P("Store/sub"), P("Store/new")}));
}

TEST_F(FolderCommandsTest, FolderAboveListedOnesAddsOnlyWhatIsNotListed) {
  tree_.MakeFolder("root/a/a1/x");
  tree_.MakeFolder("root/a/a2");
  tree_.MakeFolder("root/b");
  PickWithButton("root/a");
  const int a1 = ShownFolders().indexOf(P("root/a/a1"));
  ASSERT_GE(a1, 0);
  form().lvPathList->setCurrentIndex(form().lvPathList->model()->index(a1, 0));
  ExcludeThroughPopupMenu(RowCentre(a1));
  ASSERT_FALSE(ShownFolders().contains(P("root/a/a1")));

  PickWithButton("root");

  const QStringList shown = ShownFolders();
  EXPECT_EQ(shown.mid(shown.size() - 2), QStringList({P("root"), P("root/b")}))
      << "root/a is listed, so nothing below it is walked again";
  EXPECT_FALSE(shown.contains(P("root/a/a1"))) << "the excluded folder stays excluded";

  PickWithButton("root/a/a1");
  EXPECT_EQ(ShownFolders().last(), P("root/a/a1"))
      << "picked itself it comes back, without its already listed subfolder";
  EXPECT_EQ(ShownFolders().count(P("root/a/a1/x")), 1);
}

TEST_F(FolderCommandsTest, LinkedFolderIsListedOnceAndWalkEnds) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: symbolic links to folders (MinGW's create_symlink is not "
                  "implemented)";
#endif
  tree_.MakeFolder("root/sub");
  tree_.MakeFolder("root/other/deep");
  tree_.MakeLink(tree_.root().string() + "/root", "root/sub/loop");
  tree_.MakeLink(tree_.root().string() + "/root/other", "root/sub/side");

  PickWithButton("root");

  // A link is the folder it leads to: the one back up the tree is not listed
  // again, and "other" is listed once, by the path the walk met it by first.
  const QStringList shown = ShownFolders();
  const QString other = shown.contains(P("root/sub/side")) ? P("root/sub/side") : P("root/other");
  EXPECT_EQ(AsSet(shown), AsSet({P("root"), P("root/sub"), other, other + Delimiter() + "deep"}));
  EXPECT_EQ(shown.size(), 4);
  ExpectPreOrder(shown);
}

TEST_F(FolderCommandsTest, CancelledPickerChangesNothing) {
  tree_.MakeFolder("store/sub");
  PickWithButton("store");
  modal_.CancelFolderDialog();
  Click(form().Button1);
  EXPECT_EQ(ShownFolders(), QStringList({P("store"), P("store/sub")}));
}

TEST_F(FolderCommandsTest, PickerOffersTheLastFolderPicked) {
  tree_.MakeFolder("store/2016");
  PickWithButton("store/2016");
  QString offered_folder;
  QString offered_name;
  modal_.ReadFolderDialogOffer(&offered_folder, &offered_name);
  Click(form().Button1);
  EXPECT_EQ(offered_folder, P("store"));
  EXPECT_EQ(offered_name, "2016");
  EXPECT_EQ(form().findChildren<QFileDialog*>().size(), 1) << "one picker for the window's life";
}

TEST_F(FolderCommandsTest, RootPickedComesBackWithItsSeparator) {
#ifdef _WIN32
  // The root of the drive the temporary folders are on ("C:\", say).
  const std::u16string root = tree_.root().root_name().u16string() + u"\\";
#else
  const std::u16string root = u"/";
#endif
  modal_.PickInFolderDialog(QString::fromStdU16String(root));
  EXPECT_EQ(TForm1Access::PickFolder(form()), std::optional<std::u16string>(root));
}

// Walking the real root would list the whole machine; a picked path that
// ends in the separator, as the root's does, shows the joining rule.
TEST_F(FolderCommandsTest, PickedPathEndingInSeparatorKeepsItChildrenGetNoSecond) {
  tree_.MakeFolder("top/child/grandchild");
  TForm1Access::AddPickedFolder(form(), (P("top") + Delimiter()).toStdU16String());
  EXPECT_EQ(ShownFolders(),
            QStringList({P("top") + Delimiter(), P("top/child"), P("top/child/grandchild")}));
}

TEST_F(FolderCommandsTest, ExcludeWithoutSelectionDoesNothing) {
  tree_.MakeFolder("store/a");
  tree_.MakeFolder("store/b");
  PickWithButton("store");
  const QStringList before = ShownFolders();
  form().lvPathList->clearSelection();
  const QRect last = form().lvPathList->visualRect(form().lvPathList->model()->index(2, 0));
  ExcludeThroughPopupMenu(QPoint(5, last.bottom() + 20));  // below the last entry
  EXPECT_EQ(ShownFolders(), before);
}

TEST_F(FolderCommandsTest, ExcludeRemovesExactlyTheSelectedEntryNotItsSubfolders) {
  tree_.MakeFolder("store/a/inner");
  tree_.MakeFolder("store/b");
  PickWithButton("store");
  const QStringList before = ShownFolders();
  const int a = before.indexOf(P("store/a"));
  ASSERT_GE(a, 0);
  QTest::mouseClick(form().lvPathList->viewport(), Qt::LeftButton, {}, RowCentre(a));

  ExcludeThroughPopupMenu(RowCentre(a));

  QStringList expected = before;
  expected.removeAt(a);
  EXPECT_EQ(ShownFolders(), expected);
  EXPECT_TRUE(ShownFolders().contains(P("store/a/inner")));
}

// The list selects like the Windows list box: a right-click leaves the
// selection where it was, so the pop-up menu's command acts on the entry the
// operator selected, never on the row under the pointer, and on nothing
// when nothing is selected.
struct RightClickRow {
  const char* name;
  int selected;     // the row selected with a left click first, -1 for none
  int right_click;  // the row right-clicked, -1 for the empty space below the rows
};

void PrintTo(const RightClickRow& row, std::ostream* out) { *out << row.name; }

class RightClickTest : public FolderCommandsTest,
                       public ::testing::WithParamInterface<RightClickRow> {};

TEST_P(RightClickTest, LeavesTheSelectionAndExcludeTakesOnlyTheSelectedEntry) {
  const RightClickRow row = GetParam();
  for (const char* folder : {"store/a", "store/b", "store/c"}) tree_.MakeFolder(folder);
  PickWithButton("store");
  const QStringList before = ShownFolders();
  ASSERT_EQ(before.size(), 4);
  form().lvPathList->clearSelection();
  if (row.selected >= 0) SelectWithLeftClick(row.selected);
  const std::vector<int> selected = SelectedRows();

  OpenPopupMenu(row.right_click >= 0 ? RowCentre(row.right_click) : EmptySpace());
  EXPECT_EQ(SelectedRows(), selected) << "the right-click moved the selection";
  ChooseExclude();

  QStringList expected = before;
  if (row.selected >= 0) expected.removeAt(row.selected);
  EXPECT_EQ(ShownFolders(), expected);
  EXPECT_TRUE(SelectedRows().empty()) << "an entry is selected after the command";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RightClickTest,
    ::testing::Values(RightClickRow{"SelectedRightClickOnAnotherRow", 1, 3},
                      RightClickRow{"SelectedRightClickOnAnotherRowAbove", 2, 0},
                      RightClickRow{"SelectedRightClickOnItself", 1, 1},
                      RightClickRow{"SelectedRightClickOnEmptySpace", 2, -1},
                      RightClickRow{"NoneSelectedRightClickOnARow", -1, 2},
                      RightClickRow{"NoneSelectedRightClickOnEmptySpace", -1, -1}),
    [](const ::testing::TestParamInfo<RightClickRow>& info) { return info.param.name; });

// Removing the selected entry leaves none selected, so a second command
// removes nothing, however the pop-up menu is opened.
TEST_F(FolderCommandsTest, ExcludeTwiceRemovesOnlyTheEntrySelectedOnce) {
  for (const char* folder : {"store/a", "store/b", "store/c"}) tree_.MakeFolder(folder);
  PickWithButton("store");
  QStringList expected = ShownFolders();
  SelectWithLeftClick(1);
  expected.removeAt(1);

  ExcludeThroughPopupMenu(EmptySpace());
  EXPECT_EQ(ShownFolders(), expected);
  EXPECT_TRUE(SelectedRows().empty()) << "the next entry took the selection";

  ExcludeThroughPopupMenu(EmptySpace());
  EXPECT_EQ(ShownFolders(), expected) << "the second exclude removed an entry nobody selected";
  ExcludeThroughPopupMenu(RowCentre(1));
  EXPECT_EQ(ShownFolders(), expected) << "the right-click selected the row it was on";
}

// Reads every row of `view` each time it is hidden, the way anything that
// watches the view (an accessibility client, a style) may read it while it
// goes.
class RowsAtHide : public QObject {
 public:
  explicit RowsAtHide(QAbstractItemView* view) { view->installEventFilter(this); }
  std::vector<QStringList> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      const QAbstractItemModel* model = static_cast<QAbstractItemView*>(watched)->model();
      QStringList rows;
      for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data().toString());
      seen.push_back(rows);
    }
    return false;
  }
};

// The window hides its children on the way out, before it deletes them; the
// folder list must still be there for the view's model to read.
TEST_F(FolderCommandsTest, FolderListOutlivesTheViewsThatReadItAsTheWindowGoes) {
  for (const char* folder : {"store/first-of-the-entries", "store/second-of-the-entries"})
    tree_.MakeFolder(folder);
  PickWithButton("store");
  const QStringList listed = ShownFolders();
  ASSERT_EQ(listed.size(), 3);
  RowsAtHide watcher(form().lvPathList);

  StopMorwick();

  ASSERT_FALSE(watcher.seen.empty()) << "the view was not hidden as the window went";
  for (const QStringList& rows : watcher.seen) EXPECT_EQ(rows, listed);
}

TEST_F(FolderCommandsTest, ClearButtonEmptiesTheListAndDoesNothingOnAnEmptyOne) {
  tree_.MakeFolder("store/a");
  PickWithButton("store");
  Click(form().Button4);
  EXPECT_TRUE(ShownFolders().isEmpty());
  EXPECT_EQ(TForm1Access::Folders(form()).Count(), 0);
  Click(form().Button4);
  EXPECT_TRUE(ShownFolders().isEmpty());
}

}  // namespace
}  // namespace morwick
