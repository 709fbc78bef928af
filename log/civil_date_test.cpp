/*
 * Checks the calendar conversions in two ways: against a table of fixed day numbers, and by
 * walking day by day through more than four centuries. The walk computes month lengths and leap
 * years itself, so it does not depend on the era arithmetic it tests. A last test covers the text
 * form of a date.
 */
#include "log/civil_date.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace morwick {
namespace {

struct DayCase {
  const char* name;
  CivilDate date;
  std::int64_t days;  // since 1970-01-01, counted independently
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class DayNumbers : public testing::TestWithParam<DayCase> {};

TEST_P(DayNumbers, ConvertBothWays) {
  const DayCase& c = GetParam();
  EXPECT_EQ(DaysFromCivil(c.date.year, c.date.month, c.date.day), c.days);
  EXPECT_EQ(CivilFromDays(c.days), c.date);
}

// The rows sit on the edges of the leap rules. 1900 has no leap day, so 28 February and 1 March
// are neighbours at -25509 and -25508, while 2000 puts 29 February at 11016 before 1 March at
// 11017. The leap days of 1600 and 2000 are each the last day of a 400-year era, day 146096 of it.
INSTANTIATE_TEST_SUITE_P(Calendar, DayNumbers,
                         testing::Values(DayCase{"Epoch", {1970, 1, 1}, 0},
                                         DayCase{"DayBeforeEpoch", {1969, 12, 31}, -1},
                                         DayCase{"LeapDayOf2000", {2000, 2, 29}, 11016},
                                         DayCase{"AfterLeapDayOf2000", {2000, 3, 1}, 11017},
                                         DayCase{"EndOfFebruary1900NoLeap", {1900, 2, 28}, -25509},
                                         DayCase{"March1900", {1900, 3, 1}, -25508},
                                         DayCase{"LeapDayOf1600", {1600, 2, 29}, -135081},
                                         DayCase{"LeapDayOf2016", {2016, 2, 29}, 16860},
                                         DayCase{"November13th2017", {2017, 11, 13}, 17483},
                                         DayCase{"FirstDayOfYearOne", {1, 1, 1}, -719162},
                                         DayCase{"LastDayOfYear9999", {9999, 12, 31}, 2932896}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CivilDate, EveryDayOfFourCenturiesFollowsTheDayBefore) {
  // Seeded with the day before the loop's first, so that 1 January 1900 is checked as a step as
  // well.
  CivilDate previous = CivilFromDays(DaysFromCivil(1899, 12, 31));
  for (std::int64_t n = DaysFromCivil(1900, 1, 1); n <= DaysFromCivil(2300, 12, 31); ++n) {
    const CivilDate date = CivilFromDays(n);
    const bool next_in_month =
        date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
    // Accepts a new month without asking whether the old one was over; the length check below does
    // that.
    const bool first_of_month =
        date.day == 1 &&
        ((date.year == previous.year && date.month == previous.month + 1) ||
         (date.year == previous.year + 1 && date.month == 1 && previous.month == 12));
    ASSERT_TRUE(next_in_month || first_of_month)
        << date.year << "-" << date.month << "-" << date.day;
    if (first_of_month) {
      const bool leap =
          (previous.year % 4 == 0 && previous.year % 100 != 0) || previous.year % 400 == 0;
      // Indexed by month - 1. For 1 March 1900 the previous day must be 28, for 1 March 2000 it
      // must be 29.
      const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      ASSERT_EQ(previous.day, lengths[previous.month - 1])
          << previous.year << "-" << previous.month;
    }
    ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), n);
    previous = date;
  }
}

TEST(CivilDate, FormatsAsYearMonthDayWithLeadingZeros) {
  EXPECT_EQ(platform::ToUtf8(FormatIsoDate({2017, 11, 13})), "2017-11-13");
  EXPECT_EQ(platform::ToUtf8(FormatIsoDate({2017, 1, 2})), "2017-01-02");
  EXPECT_EQ(platform::ToUtf8(FormatIsoDate({1, 1, 1})), "0001-01-01");
}

}  // namespace
}  // namespace morwick
