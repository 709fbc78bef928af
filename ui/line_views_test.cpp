// The activity view's ring of lines and its batches, the folder list model
// over the core's list, copying lines, and rows wide enough for every line.
#include "ui/line_views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

QStringList Rows(const QAbstractItemModel& model) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(); ++row)
    rows.append(model.index(row, 0).data().toString());
  return rows;
}

std::u16string LineOf(std::size_t length, char16_t unit) { return std::u16string(length, unit); }

// Lines of every length across blocks: each reads back whole after others
// are dropped, a line longer than a block has one of its own, and the
// blocks before the oldest line held are freed.
TEST(LineBlocksTest, LinesReadBackWholeAsTheOldestAreDropped) {
  constexpr std::size_t kBlock = LineBlocks::kBlockUnits;
  const std::vector<std::u16string> lines = {u"",
                                             LineOf(1, u'a'),
                                             LineOf(kBlock - 1, u'b'),
                                             LineOf(2, u'c'),
                                             LineOf(kBlock, u'd'),
                                             LineOf(kBlock * 2 + 3, u'e'),
                                             u"\xD83D\xDE00 f",
                                             LineOf(kBlock / 2, u'g')};
  LineBlocks held;
  for (const std::u16string& line : lines) held.Append(line);
  ASSERT_EQ(held.size(), lines.size());
  for (std::size_t dropped = 0; dropped <= lines.size(); ++dropped) {
    SCOPED_TRACE(dropped);
    if (dropped > 0) held.DropOldest(1);
    ASSERT_EQ(held.size(), lines.size() - dropped);
    for (std::size_t i = 0; i < held.size(); ++i)
      EXPECT_EQ(held.At(i), lines[dropped + i]) << "line " << dropped + i;
  }
  EXPECT_EQ(held.BlocksHeld(), 1u) << "emptied, the last block is kept for the next lines";
  held.Append(u"again");
  EXPECT_EQ(held.At(0), u"again");
}

TEST(LineBlocksTest, DroppingFreesTheBlocksOfTheLinesDropped) {
  LineBlocks held;
  const std::u16string line = LineOf(100, u'x');
  const std::size_t per_block = LineBlocks::kBlockUnits / line.size();
  for (std::size_t i = 0; i < per_block * 10; ++i) held.Append(line);
  EXPECT_EQ(held.BlocksHeld(), 10u);
  held.DropOldest(per_block * 4 + 1);
  EXPECT_EQ(held.BlocksHeld(), 6u) << "the fifth block still holds lines";
  held.DropOldest(held.size() * 2);
  EXPECT_EQ(held.size(), 0u);
  EXPECT_EQ(held.BlocksHeld(), 1u);
}

TEST(ActivityLogModelTest, NewestLineOnTopAfterFlush) {
  ActivityLogModel model(10);
  model.Add("first");
  model.Add("second");
  model.Add("");
  model.Flush();
  EXPECT_EQ(Rows(model), QStringList({"", "second", "first"}));
}

TEST(ActivityLogModelTest, ViewsHearOfOneBatchAsOneInsertionAtTheTop) {
  ActivityLogModel model(100);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int i = 0; i < 30; ++i) model.Add(QString::number(i));
  EXPECT_EQ(model.rowCount(), 0) << "lines wait for the batch";
  model.Flush();

  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 29);
  EXPECT_EQ(model.index(0, 0).data().toString(), "29");
  EXPECT_EQ(model.index(29, 0).data().toString(), "0");
}

TEST(ActivityLogModelTest, FullRingDropsOldestLinesAcrossBatches) {
  ActivityLogModel model(5);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  for (int i = 1; i <= 4; ++i) model.Add(QString::number(i));
  model.Flush();
  for (int i = 5; i <= 7; ++i) model.Add(QString::number(i));
  model.Flush();

  EXPECT_EQ(Rows(model), QStringList({"7", "6", "5", "4", "3"}));
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 2);  // the two oldest of rows 0..3, at the bottom
  EXPECT_EQ(removed[0][2].toInt(), 3);

  for (int i = 8; i <= 19; ++i) model.Add(QString::number(i));  // more than a ring's worth
  EXPECT_EQ(model.Lines(), QStringList({"19", "18", "17", "16", "15"}));
  EXPECT_EQ(model.TotalAdded(), 19);
}

TEST(ActivityLogModelTest, LinesReadsWaitingLinesToo) {
  ActivityLogModel model(10);
  model.Add("a");
  model.Add("b");
  EXPECT_EQ(model.Lines(), QStringList({"b", "a"}));
  EXPECT_EQ(model.rowCount(), 2);
}

TEST(ActivityLogModelTest, WaitingLinesReachViewsWithoutAnyReader) {
  ActivityLogModel model(10);
  model.Add("later");
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; }, 5000));
}

// While the caller flushes, its lines wait for it however long it takes;
// handed back, the model's own timer shows the lines still waiting.
TEST(ActivityLogModelTest, LinesFlushedByTheCallerWaitForItThenForTheTimer) {
  ActivityLogModel model(10);
  model.SetFlushedByCaller(true);
  model.Add("held");
  QTest::qWait(3 * ActivityLogModel::kFlushIntervalMs);
  EXPECT_EQ(model.rowCount(), 0) << "the model's own timer flushed";
  model.Flush();
  EXPECT_EQ(model.rowCount(), 1);

  model.Add("later");
  model.SetFlushedByCaller(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 2; }, 5000));
}

TEST(ActivityLogModelTest, IndexOnlyForTheRowsHeldInTheOneColumn) {
  ActivityLogModel model(10);
  for (const char* line : {"a", "b", "c"}) model.Add(line);
  model.Flush();
  EXPECT_EQ(model.index(0, 0).data().toString(), "c");
  EXPECT_EQ(model.index(2, 0).data().toString(), "a");

  const struct {
    int row;
    int column;
  } outside[] = {{-1, 0}, {3, 0}, {10, 0}, {0, 1}, {0, -1}};
  for (const auto& at : outside)
    EXPECT_FALSE(model.index(at.row, at.column).isValid()) << at.row << ", " << at.column;
  EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid()) << "rows have no children";
}

TEST(ActivityLogModelTest, ReadOnlySelectableRows) {
  ActivityLogModel model(10);
  model.Add("x");
  model.Flush();
  const Qt::ItemFlags flags = model.flags(model.index(0, 0));
  EXPECT_TRUE(flags & Qt::ItemIsSelectable);
  EXPECT_FALSE(flags & Qt::ItemIsEditable);
}

TEST(FolderListModelTest, ViewsFollowTheCoreList) {
  FolderListModel model;
  TargetFolderList& list = model.List();
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

  list.Append(u"/a");
  list.Append(u"/a/b");
  list.Append(u"/c");
  EXPECT_EQ(model.rowCount(), 0);
  model.AnnounceAppended();
  EXPECT_EQ(Rows(model), QStringList({"/a", "/a/b", "/c"}));
  EXPECT_EQ(inserted.count(), 1);

  model.DeleteAt(1);
  EXPECT_EQ(Rows(model), QStringList({"/a", "/c"}));
  EXPECT_EQ(list.Count(), 2);
  model.DeleteAt(5);
  EXPECT_EQ(list.Count(), 2);

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(list.Count(), 0);
}

class LineListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_.setModel(&model_);
    view_.resize(200, 150);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  ActivityLogModel model_{100};
  TLineListView view_{nullptr, 0};
};

TEST_F(LineListViewTest, CtrlCCopiesSelectedLinesTopToBottom) {
  for (const char* line : {"one", "two", "three", "four"}) model_.Add(line);
  model_.Flush();
  auto* selection = view_.selectionModel();
  selection->select(model_.index(3, 0), QItemSelectionModel::Select);  // "one"
  selection->select(model_.index(1, 0), QItemSelectionModel::Select);  // "three"

  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);

  EXPECT_EQ(QApplication::clipboard()->text(), "three\none");
}

TEST_F(LineListViewTest, RowsAsWideAsWidestLineWhereverItIs) {
  const QString long_line = QString(300, QLatin1Char('W')) + "끝";
  model_.Add("short");
  model_.Add(long_line);
  for (int i = 0; i < 20; ++i) model_.Add("tiny");  // the long line is neither first nor last
  model_.Flush();
  QApplication::processEvents();
  view_.doItemsLayout();

  const int reach = view_.horizontalScrollBar()->maximum() + view_.viewport()->width();
  EXPECT_GE(reach, view_.fontMetrics().horizontalAdvance(long_line));
}

// A batch is laid out as it comes in, not from a timer in a later pump, so
// that its rows, the scroll bar and the viewport change in one paint: the
// scroll range takes in the new rows before any event is handled.
TEST_F(LineListViewTest, BatchIsLaidOutAsItArrives) {
  QApplication::processEvents();
  ASSERT_EQ(view_.verticalScrollBar()->maximum(), 0);
  for (int i = 0; i < 50; ++i) model_.Add(QString::number(i));  // more than 150 pixels of rows
  model_.Flush();

  EXPECT_GT(view_.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view_.verticalScrollBar()->value(), 0) << "the newest line stays on top";
}

class SteadyScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.setRange(0, 100000);
    bar_.setPageStep(30);
    bar_.resize(16, 300);
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    QApplication::processEvents();
  }
  // The paints that the events now waiting bring.
  int PaintsOf(const std::function<void()>& change) {
    const PaintCounter paints(&bar_);
    change();
    QApplication::sendPostedEvents();
    return paints.count();
  }

  SteadyScrollBar bar_{Qt::Vertical, nullptr};
};

// A run's activity view: the range grows with every batch while the slider
// stands at the top at its shortest. Only what moves or resizes the slider,
// or brings it to an end or away from one, is painted.
TEST_F(SteadyScrollBarTest, RangeChangesRepaintOnlyWhereTheyChangeWhatIsDrawn) {
  EXPECT_EQ(PaintsOf([this] { bar_.setMaximum(100100); }), 0) << "the same slider at the top";
  EXPECT_EQ(PaintsOf([this] { bar_.setPageStep(31); }), 0) << "a page step too small to tell";
  EXPECT_GT(PaintsOf([this] { bar_.setMaximum(10); }), 0) << "a longer slider";
  EXPECT_GT(PaintsOf([this] { bar_.setValue(5); }), 0) << "the slider moved";
  EXPECT_GT(PaintsOf([this] { bar_.setMaximum(5); }), 0) << "now at the bottom end";
  EXPECT_GT(PaintsOf([this] { bar_.setRange(0, 0); }), 0) << "no range left";
}

}  // namespace
}  // namespace morwick
