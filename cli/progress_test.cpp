// The progress line's text, and how a line is erased on a terminal of each
// type.
#include "cli/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/messages.h"

namespace morwick::cli {
namespace {

TEST(ProgressFormatTest, WithoutTheFilesToComeOnlyWhatIsDone) {
  EXPECT_EQ(ProgressMeter::Format({37, 61, 89609}, 2.0),
            "folders 37/61  files 89609  44804 files/s");
  EXPECT_EQ(ProgressMeter::Format({1, 3, 0}, 0.0), "folders 1/3  files 0  0 files/s");
}

// The share done and the time left follow from the files counted before
// the run and the rate so far.
TEST(ProgressFormatTest, WithTheFilesToComeTheShareDoneAndTheTimeLeft) {
  struct Row {
    ProgressState state;
    double seconds;
    long long expected;
    std::string text;
  };
  for (const Row& row : std::vector<Row>{
           // A quarter in 10 s: 30 s to go.
           {{1, 4, 250}, 10.0, 1000, "folders 1/4  files 250  25 files/s  25% done, 0:30 left"},
           // Nothing handled yet: no rate to tell the time by.
           {{1, 4, 0}, 0.5, 1000, "folders 1/4  files 0  0 files/s  0% done, ? left"},
           {{3, 4, 999}, 99.9, 1000, "folders 3/4  files 999  10 files/s  99% done, 0:00 left"},
           // More files than counted (some came after the survey): all done.
           {{4, 4, 1200}, 12.0, 1000, "folders 4/4  files 1200  100 files/s  100% done, 0:00 left"},
           // An hour and more to go.
           {{1, 9, 100}, 60.0, 10000, "folders 1/9  files 100  2 files/s  1% done, 1:39:00 left"},
       }) {
    EXPECT_EQ(ProgressMeter::Format(row.state, row.seconds, row.expected), row.text);
  }
}

TEST(ProgressFormatTest, DurationsAsMinutesOrHours) {
  EXPECT_EQ(ProgressMeter::FormatDuration(0), "0:00");
  EXPECT_EQ(ProgressMeter::FormatDuration(7.4), "0:07");
  EXPECT_EQ(ProgressMeter::FormatDuration(59.6), "1:00");
  EXPECT_EQ(ProgressMeter::FormatDuration(750), "12:30");
  EXPECT_EQ(ProgressMeter::FormatDuration(7509), "2:05:09");
}

TEST(ProgressFormatTest, InKorean) {
  SetLanguage(Language::kKorean);
  const std::string text = ProgressMeter::Format({1, 4, 250}, 10.0, 1000);
  const std::string listing = ProgressMeter::FormatListing(12);
  SetLanguage(Language::kEnglish);
  EXPECT_EQ(text, "폴더 1/4  파일 250  초당 25개  25% 완료, 남은 시간 0:30");
  EXPECT_EQ(listing, "폴더 목록 작성 중: 12개 찾음");
}

TEST(TerminalTest, OnlyATerminalOfAKnownTypeGetsEscapeSequences) {
  struct Row {
    const char* term;  // null: TERM not set
    bool ansi;
  };
  for (const Row& row : std::vector<Row>{{"xterm", true},
                                         {"xterm-256color", true},
                                         {"linux", true},
                                         {"screen", true},
                                         {"dumb", false},
                                         {"unknown", false},
                                         {"", false},
                                         {nullptr, false}}) {
    EXPECT_EQ(TerminalTakesAnsi(row.term), row.ansi) << (row.term ? row.term : "(not set)");
  }
  EXPECT_EQ(BlankLine(3), "\r   \r");
  EXPECT_EQ(BlankLine(0), "\r\r");
}

}  // namespace
}  // namespace morwick::cli
