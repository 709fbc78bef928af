// The application title, the error box's full-stop rule, and the handler
// boundary that shows what escapes a handler and lets the program go on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

#include "platform/error.h"
#include "ui/handler_guard.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

struct TitleRow {
  const char* name;
  const char* executable;
  const char* title;
  friend void PrintTo(const TitleRow& row, std::ostream* out) { *out << row.name; }
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleRow> {};

TEST_P(ApplicationTitleTest, CutAtFirstDotFirstCharacterKeptRestLowered) {
  EXPECT_EQ(ApplicationTitleFor(QString::fromUtf8(GetParam().executable)).toStdString(),
            GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApplicationTitleTest,
    ::testing::Values(TitleRow{"two_dots_cut_at_the_first", "/opt/Tools/Sample.Tool.exe", "Sample"},
                      TitleRow{"capitals_after_the_first_lowered", "/opt/Tools/MyTool.exe",
                               "Mytool"},
                      TitleRow{"no_extension", "/usr/bin/Morwick", "Morwick"},
                      TitleRow{"small_first_letter_stays_small", "/usr/bin/morwick", "morwick"},
                      TitleRow{"all_capitals", "/x/ABC.EXE", "Abc"},
                      TitleRow{"hangul_name", "/x/변환도구.exe", "변환도구"},
                      TitleRow{"name_starting_with_dot_is_empty", "/x/.hidden", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FullStopRow {
  const char* name;
  const char* message;
  const char* shown;
  friend void PrintTo(const FullStopRow& row, std::ostream* out) { *out << row.name; }
};

class ErrorBoxTextTest : public ::testing::TestWithParam<FullStopRow> {};

TEST_P(ErrorBoxTextTest, FullStopOnlyAfterACharacterAboveTheFullStop) {
  EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().message)).toStdString(), GetParam().shown);
}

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
  ModalAnswerer modal_;
};

TEST_F(HandlerBoundaryTest, ExceptionShownInModalErrorBoxWithTitleAndFullStop) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  RunHandler([] { throw Exception(u"폴더를 읽을 수 없음"); });

  EXPECT_EQ(modal_.Unanswered(), 0);
  EXPECT_EQ(seen.text.toStdString(), "폴더를 읽을 수 없음.");
  EXPECT_EQ(seen.title.toStdString(),
            "ui_tests");  // the program ui_tests: its first letter is kept as it is
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(RunningHandlers(), 0);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

TEST_F(HandlerBoundaryTest, StandardExceptionShownWithItsMessage) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  RunHandler([] { throw std::runtime_error("disk full"); });
  EXPECT_EQ(seen.text.toStdString(), "disk full.");
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

TEST_F(HandlerBoundaryTest, HandlerWithoutExceptionShowsNothing) {
  int calls = 0;
  RunHandler([&] { ++calls; });
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(modal_.Unexpected().isEmpty());
}

TEST_F(HandlerBoundaryTest, ExceptionInNestedPumpCaughtAtInnerHandlerOuterGoesOn) {
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  bool inner_ran = false;
  bool outer_went_on = false;
  int depth_inside_inner = 0;

  RunHandler([&] {
    QTimer::singleShot(0, [&] {
      RunHandler([&] {
        inner_ran = true;
        depth_inside_inner = RunningHandlers();
        throw Exception(u"inner failure");
      });
    });
    // The outer handler pumps, as a run does, until the inner one has run.
    while (!inner_ran || modal_.Unanswered() > 0) QCoreApplication::processEvents();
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
