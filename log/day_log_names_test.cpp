// The day files' names: the names TLogFile opens parse back to their date
// and suffix, and names of another form, or of a date no calendar has, do
// not.
#include "log/day_log_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morwick {
namespace {

// `form` and `date` are separate because a name can have the right shape and still hold an
// impossible date: such a row has form true and no date. `suffix` is compared only when the name
// parses.
struct NameRow {
  const char* label;
  std::u16string name;
  bool form;                           // HasDayLogForm
  std::optional<CivilDate> date = {};  // ParseDayLogName's date; nothing: no parse
  std::u16string suffix = {};
  // A non-null text limits the row to one platform and is also the reason shown when the other
  // skips it.
  const char* posix_only = nullptr;
  const char* windows_only = nullptr;
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.label; }

class DayLogNameTest : public testing::TestWithParam<NameRow> {};

TEST_P(DayLogNameTest, ParsesTheDateAndSuffixOfADayFilesName) {
  const NameRow& row = GetParam();
#ifdef _WIN32
  if (row.posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << row.posix_only;
#else
  if (row.windows_only != nullptr) GTEST_SKIP() << "Windows only: " << row.windows_only;
#endif
  EXPECT_EQ(HasDayLogForm(row.name), row.form);
  const std::optional<DayLogName> parsed = ParseDayLogName(row.name);
  // Must be an ASSERT: once both sides agree on having a value, the early return below also guards
  // the dereference of row.date.
  ASSERT_EQ(parsed.has_value(), row.date.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->date, *row.date);
  EXPECT_EQ(parsed->suffix, row.suffix);
}

// Rows that differ in one detail separate the stages of the parse. "2017-02-29.Log" has the form
// but no date, next to the valid "2016-02-29.Log". "2017-11-1.Log" has 13 characters, one below
// the minimum of 10 + 4. The full-width digit keeps the length at 14, so only the ASCII digit test
// can refuse it. Capitals in the extension get one row per platform, with opposite results.
INSTANTIATE_TEST_SUITE_P(
    Rows, DayLogNameTest,
    testing::Values(NameRow{"General", u"2017-11-13.Log", true, CivilDate{2017, 11, 13}, u""},
                    NameRow{"Processing", u"2017-11-13처리결과.Log", true, CivilDate{2017, 11, 13},
                            u"처리결과"},
                    NameRow{"AnySuffix", u"2017-11-13x.y.Log", true, CivilDate{2017, 11, 13},
                            u"x.y"},
                    NameRow{"LeapDay", u"2016-02-29.Log", true, CivilDate{2016, 2, 29}, u""},
                    NameRow{"NoLeapDay", u"2017-02-29.Log", true},
                    NameRow{"DayThirtyOneOfAShortMonth", u"2017-04-31.Log", true},
                    NameRow{"MonthZero", u"2017-00-13.Log", true},
                    NameRow{"MonthThirteen", u"2017-13-01.Log", true},
                    NameRow{"DayZero", u"2017-11-00.Log", true},
                    NameRow{"OtherExtension", u"2017-11-13.txt", false},
                    NameRow{"NoExtension", u"2017-11-13", false},
                    NameRow{"ExtensionOnly", u"2017-11-1.Log", false},
                    NameRow{"SlashesInTheDate", u"2017/11/13.Log", false},
                    NameRow{"ALetterInTheDate", u"2017-1a-13.Log", false},
                    NameRow{"FullWidthDigit", u"2017-11-1\uFF13.Log", false},
                    NameRow{"HiddenName", u".2017-11-13.Log", false},
                    NameRow{"ExtensionInCapitals", u"2017-11-13.LOG", false, std::nullopt, u"",
                            "\"x.LOG\" is another file than \"x.Log\""},
                    NameRow{"ExtensionInCapitalsOnWindows", u"2017-11-13처리결과.LOG", true,
                            CivilDate{2017, 11, 13}, u"처리결과", nullptr,
                            "the file system ignores the extension's letter case"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DayLogFileName, IsTheNameThatParsesBack) {
  // The name is kept in a local because the parsed suffix is a view into it and is read further
  // down. Month 1 and day 2 show that the zero padding survives the round trip.
  const std::u16string name = DayLogFileName(CivilDate{2017, 1, 2}, kProcessingSuffix);
  EXPECT_EQ(name, u"2017-01-02처리결과.Log");
  const std::optional<DayLogName> parsed = ParseDayLogName(name);
  ASSERT_TRUE(parsed.has_value());
  // The extra parentheses keep the preprocessor from splitting the braced date at its commas into
  // more macro arguments.
  EXPECT_EQ(parsed->date, (CivilDate{2017, 1, 2}));
  EXPECT_EQ(parsed->suffix, kProcessingSuffix);
  // An empty suffix puts the extension straight after the date, which is the general log's name.
  EXPECT_EQ(DayLogFileName(CivilDate{2017, 1, 2}, u""), u"2017-01-02.Log");
}

}  // namespace
}  // namespace morwick
