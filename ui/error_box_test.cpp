// The error box's full-stop rule, and the handler boundary that shows what
// escapes a handler and lets the program go on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/error.h"
#include "ui/handler_guard.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

struct FullStopRow {
  const char* name;
  const char* message;
  const char* shown;
  friend void PrintTo(const FullStopRow& row, std::ostream* out) { *out << row.name; }
};

class ErrorBoxTextTest : public ::testing::TestWithParam<FullStopRow> {};

// The last character alone decides, compared by code with the full stop (0x2E): "d" (0x64) and "/"
// (0x2F) get one added, while ")" (0x29), "-" (0x2D) and the full stop itself do not.
TEST_P(ErrorBoxTextTest, FullStopOnlyAfterACharacterAboveTheFullStop) {
  EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().message)).toStdString(), GetParam().shown);
}

// The slash and hyphen rows sit directly on either side of the full stop's code, so they pin the
// boundary; the empty row has no last character to compare and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorBoxTextTest,
    ::testing::Values(FullStopRow{"letter", "File not found", "File not found."},
                      FullStopRow{"digit", "error 7", "error 7."},
                      FullStopRow{"hangul", "파일 없음", "파일 없음."},
                      FullStopRow{"closing_round_bracket", "Bad name (x)", "Bad name (x)"},
                      FullStopRow{"full_stop", "Done.", "Done."},
                      FullStopRow{"exclamation_mark", "Stop!", "Stop!"},
                      FullStopRow{"hyphen", "a -", "a -"}, FullStopRow{"blank", "word ", "word "},
                      FullStopRow{"slash_is_above_the_full_stop", "in /", "in /."},
                      FullStopRow{"closing_square_bracket_is_above", "[x]", "[x]."},
                      FullStopRow{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class HandlerBoundaryTest : public ::testing::Test {
 protected:
  // Answers are queued here before the handler runs, because a modal box holds up the code that
  // opened it and the test could not press a button afterwards.
  ModalAnswerer modal_;
};

TEST_F(HandlerBoundaryTest, ExceptionShownInModalErrorBoxWithTitleAndFullStop) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  RunHandler([] { throw Exception(u"폴더를 읽을 수 없음"); });

  // Zero means the queued press was used, so the box did open before RunHandler returned and
  // `seen` was filled from it.
  EXPECT_EQ(modal_.Unanswered(), 0);
  EXPECT_EQ(seen.text.toStdString(), "폴더를 읽을 수 없음.");
  EXPECT_EQ(seen.title.toStdString(),
            "ui_tests");  // the program ui_tests: its first letter is kept as it is
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  // The count must fall back to zero after a throw as well as after a normal return.
  EXPECT_EQ(RunningHandlers(), 0);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

// What the box says for each kind of thrown value.
struct ThrownRow {
  const char* name;
  // Takes nothing and returns nothing, so rows that throw unrelated types fit in one table.
  std::function<void()> handler;
  const char* shown;
  friend void PrintTo(const ThrownRow& row, std::ostream* out) { *out << row.name; }
};

// The fixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HandlerBoundaryThrownTest : public HandlerBoundaryTest,
                                  public ::testing::WithParamInterface<ThrownRow> {};

TEST_P(HandlerBoundaryThrownTest, BoxShowsTheMessageOfWhatWasThrown) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  RunHandler(GetParam().handler);
  EXPECT_EQ(modal_.Unanswered(), 0);
  EXPECT_EQ(seen.text.toStdString(), GetParam().shown);
  EXPECT_EQ(RunningHandlers(), 0);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandlerBoundaryThrownTest,
    ::testing::Values(ThrownRow{"StandardExceptionShownWithItsMessage",
                                [] { throw std::runtime_error("disk full"); }, "disk full."},
                      // what() is read as UTF-8, as the core's own messages narrow.
                      ThrownRow{"StandardExceptionWithKoreanMessage",
                                [] { throw std::runtime_error("디스크 가득"); }, "디스크 가득."},
                      ThrownRow{"OtherThrownValueShownAsUnknownException", [] { throw 42; },
                                "Unknown exception."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerBoundaryTest, HandlerWithoutExceptionShowsNothing) {
  int calls = 0;
  RunHandler([&] { ++calls; });
  // Gives events still queued a chance to run, so that a box opened late would also count as
  // unexpected.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

TEST_F(HandlerBoundaryTest, ExceptionInNestedPumpCaughtAtInnerHandlerOuterGoesOn) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  bool inner_ran = false;
  bool outer_went_on = false;
  // Stored from inside the inner handler, since the count is back at zero by the time the
  // expectations run.
  int depth_inside_inner = 0;

  RunHandler([&] {
    // The timer cannot fire until events are processed, so the inner handler runs within the outer
    // one's loop, on top of its stack, and the depth read there is 2.
    QTimer::singleShot(0, [&] {
      RunHandler([&] {
        // Set before the throw, as the outer loop waits for it and nothing after the throw would
        // run.
        inner_ran = true;
        depth_inside_inner = RunningHandlers();
        throw Exception(u"inner failure");
      });
    });
    // The outer handler pumps, as a run does, until the inner one has run.
    while (!inner_ran || modal_.Unanswered() > 0) QCoreApplication::processEvents();
    // Reached only if the inner RunHandler stops the exception; one that escaped through the event
    // loop would leave the outer handler before this line.
    outer_went_on = true;
  });

  EXPECT_EQ(depth_inside_inner, 2);
  EXPECT_EQ(seen.text.toStdString(), "inner failure.");
  EXPECT_TRUE(outer_went_on);
  EXPECT_EQ(RunningHandlers(), 0);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

}  // namespace
}  // namespace morwick
