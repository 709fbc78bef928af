// The label and the progress bar that take a run's state at once and draw it
// later: what they answer before and after ShowLatest, and what is drawn; a
// label cut in the middle short of its right neighbour.
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

// What Qt draws, read past TLabel's and TProgressBar's own answers.
QString DrawnText(const TLabel& label) { return static_cast<const QLabel&>(label).text(); }
int DrawnValue(const TProgressBar& bar) { return static_cast<const QProgressBar&>(bar).value(); }

bool FitsItsText(const QLabel& label) {
  return label.width() >= label.fontMetrics().horizontalAdvance(label.text());
}

class DeferredLabelTest : public ::testing::Test {
 protected:
  QWidget parent_;
  TLabel label_{QStringLiteral("파일명"), &parent_};
};

TEST_F(DeferredLabelTest, KeptTextIsAnsweredAtOnceAndDrawnOnlyByShowLatest) {
  const int drawn_width = label_.width();
  const QString longer = QStringLiteral("a much longer file name than the first one^txtcv++");
  label_.SetTextLater(QStringLiteral("intermediate.txt"));
  label_.SetTextLater(longer);

  EXPECT_EQ(label_.text(), longer);
  EXPECT_EQ(DrawnText(label_), QStringLiteral("파일명"));
  EXPECT_EQ(label_.width(), drawn_width);

  label_.ShowLatest();
  EXPECT_EQ(DrawnText(label_), longer);
  EXPECT_EQ(label_.text(), longer);
  EXPECT_TRUE(FitsItsText(label_));
  EXPECT_GT(label_.width(), drawn_width);
}

TEST_F(DeferredLabelTest, ShowLatestWithNothingKeptLeavesTheLabel) {
  label_.SetTextLater(QStringLiteral("one.txt"));
  label_.ShowLatest();
  label_.setText(QStringLiteral("set directly"));
  label_.ShowLatest();
  EXPECT_EQ(DrawnText(label_), QStringLiteral("set directly"));
  EXPECT_EQ(label_.text(), QStringLiteral("set directly"));
}

TEST_F(DeferredLabelTest, TextSetAtOnceReplacesOneKeptBeforeIt) {
  label_.SetTextLater(QStringLiteral("kept.txt"));
  label_.SetTextSized(QStringLiteral("now.txt"));
  EXPECT_EQ(label_.text(), QStringLiteral("now.txt"));
  label_.ShowLatest();
  EXPECT_EQ(DrawnText(label_), QStringLiteral("now.txt"));
  EXPECT_TRUE(FitsItsText(label_));
}

TEST_F(DeferredLabelTest, KeptTextEqualToTheDrawnOneIsShownAsItIs) {
  label_.SetTextLater(QStringLiteral("other.txt"));
  label_.SetTextLater(QStringLiteral("파일명"));
  label_.ShowLatest();
  EXPECT_EQ(DrawnText(label_), QStringLiteral("파일명"));
  EXPECT_EQ(label_.text(), QStringLiteral("파일명"));
}

// A label that must stop short of a button anchored to the panel's right
// edge, as the window's path and file name labels do.
class ElidedLabelTest : public ::testing::Test {
 protected:
  static constexpr int kGap = 8;
  void SetUp() override {
    panel_.resize(400, 60);
    panel_.show();  // a hidden panel gets its resize only when shown
    button_.setGeometry(0, 8, 60, 40);
    panel_.AnchorRight(&button_, 6);
    label_.move(16, 11);
    label_.ElideMiddleBefore(&button_, kGap);
  }
  bool StopsShortOfTheButton() const { return label_.geometry().right() < button_.x() - kGap; }

  TPanel panel_{nullptr};
  QWidget button_{&panel_};
  TLabel label_{QStringLiteral("경로명"), &panel_};
};

const QString kLongPath = QStringLiteral(
    "D:/Corvane/attach/2016/01/a folder name long enough to run far past the button/"
    "and one more level/최종");

TEST_F(ElidedLabelTest, LongTextIsCutInTheMiddleAndKeptWholeInTheTooltip) {
  label_.SetTextSized(kLongPath);

  const QString drawn = DrawnText(label_);
  EXPECT_TRUE(StopsShortOfTheButton()) << label_.geometry().right() << " vs " << button_.x();
  EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
  EXPECT_TRUE(drawn.startsWith(QStringLiteral("D:/Cor"))) << drawn.toStdString();
  EXPECT_TRUE(drawn.endsWith(QStringLiteral("최종"))) << drawn.toStdString();
  EXPECT_EQ(label_.text(), kLongPath);
  EXPECT_EQ(label_.toolTip(), kLongPath);
  EXPECT_TRUE(FitsItsText(label_));
}

TEST_F(ElidedLabelTest, FollowsTheButtonWhenThePanelIsResized) {
  label_.SetTextSized(kLongPath);
  const int wide = label_.x() + label_.fontMetrics().horizontalAdvance(kLongPath) + kGap + 100;

  panel_.resize(wide, 60);
  EXPECT_EQ(DrawnText(label_), kLongPath) << "room enough: the whole text";
  EXPECT_TRUE(label_.toolTip().isEmpty());
  EXPECT_TRUE(StopsShortOfTheButton());

  panel_.resize(300, 60);
  EXPECT_NE(DrawnText(label_), kLongPath);
  EXPECT_TRUE(StopsShortOfTheButton());
}

TEST_F(ElidedLabelTest, ShortTextIsDrawnWhole) {
  label_.SetTextLater(QStringLiteral("report.docx"));
  label_.ShowLatest();
  EXPECT_EQ(DrawnText(label_), QStringLiteral("report.docx"));
  EXPECT_TRUE(label_.toolTip().isEmpty());
  EXPECT_TRUE(FitsItsText(label_));
}

TEST(DeferredProgressBarTest, KeptPositionIsAnsweredAtOnceAndDrawnOnlyByShowLatest) {
  TProgressBar bar(nullptr);
  bar.setRange(0, 1000);
  bar.setValue(10);
  for (int position = 11; position <= 600; ++position) bar.SetValueLater(position);

  EXPECT_EQ(bar.value(), 600);
  EXPECT_EQ(DrawnValue(bar), 10);

  bar.ShowLatest();
  EXPECT_EQ(DrawnValue(bar), 600);
  EXPECT_EQ(bar.value(), 600);

  bar.SetValueLater(0);
  EXPECT_EQ(bar.value(), 0);
  bar.ShowLatest();
  EXPECT_EQ(DrawnValue(bar), 0);
  bar.setValue(5);
  bar.ShowLatest();
  EXPECT_EQ(bar.value(), 5) << "nothing kept: the bar's own position";
}

// QProgressBar::setValue paints at once, in a pass of its own; a bar shown
// by ShowLatest is painted in the next pass, with whatever else changed.
TEST(DeferredProgressBarTest, ShowLatestLeavesThePaintToTheNextPass) {
  TProgressBar bar(nullptr);
  bar.setRange(0, 1000);
  bar.resize(200, 20);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();
  const PaintCounter paints(&bar);

  bar.SetValueLater(600);
  bar.ShowLatest();
  EXPECT_EQ(DrawnValue(bar), 600);
  EXPECT_EQ(paints.count(), 0) << "painted inside ShowLatest";
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count() > 0; }, 5000)) << "never painted";
}

}  // namespace
}  // namespace morwick
