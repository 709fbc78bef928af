/*
 * Checks what the formatter gives and how it fails. Tables of rows drive FormatText through two
 * parameterised tests, one comparing the filled text and one the message of the exception, and a
 * third table has FormatInto append to a buffer that already holds text. Two plain tests cover the
 * buffer after a throw and braced lists of borrowed texts. Results are compared as UTF-8, so that
 * a failure shows the Korean texts readably.
 */
#include "log/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/error.h"
#include "platform/text.h"

namespace morwick {
namespace {

// One row type serves both the filling and the rejecting test; the fixture a table is instantiated
// with decides how `expected` is read. The arguments are an owning FormatArgs because the rows
// outlive the expressions that build them, which a FormatArgList over a braced list would not.
struct FormatCase {
  const char* name;
  std::u16string format;
  FormatArgs args;
  std::u16string expected;  // the filled text, or the error's message
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FormatCase;
// without it a failure would print the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Names need to be unique only within one instantiation, as its prefix (Text, Integers and so on)
// is part of the full test name.
std::string CaseName(const testing::TestParamInfo<FormatCase>& info) { return info.param.name; }

class FormatTextFills : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextFills, GivesTheExpectedText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(platform::ToUtf8(FormatText(c.format, c.args)), platform::ToUtf8(c.expected));
}

const double kInf = std::numeric_limits<double>::infinity();

// A bare "%s" with a text argument is appended by the shortcut in HandleDirective, while a width
// or precision sends the row through Parse and Emit, so both ways are covered. The cut comes
// before the padding: "%-20.20s" turns the 6 units of TForm1 into 20 with 14 spaces. U+1F600 takes
// two UTF-16 units, so a width of 4 adds two spaces, not three.
INSTANTIATE_TEST_SUITE_P(
    Text, FormatTextFills,
    testing::Values(
        FormatCase{"PlainTextUnchanged", u"abc 처리", {}, u"abc 처리"},
        FormatCase{"DoublePercent", u"100%%", {}, u"100%"},
        FormatCase{"ExtraArgumentsIgnored", u"%s", {u"a", u"b"}, u"a"},
        FormatCase{
            "TextInOrder", u"[%s] >> [%s]", {u"a.txt", u"a^txtcv++"}, u"[a.txt] >> [a^txtcv++]"},
        FormatCase{"CountWithKorean", u"%d건 변형처리", {12}, u"12건 변형처리"},
        FormatCase{"WidthPadsLeft", u"%5s|", {u"ab"}, u"   ab|"},
        FormatCase{"MinusPadsRight", u"%-5s|", {u"ab"}, u"ab   |"},
        FormatCase{"WidthNeverCuts", u"%2s", {u"abcd"}, u"abcd"},
        FormatCase{"PrecisionCuts", u"%.3s", {u"abcdef"}, u"abc"},
        FormatCase{"DotAloneIsPrecisionZero", u"[%.s]", {u"abc"}, u"[]"},
        FormatCase{"NameFieldPads", u"%-20.20s:", {u"TForm1"}, u"TForm1              :"},
        FormatCase{"NameFieldCuts",
                   u"%-20.20s:",
                   {u"ABCDEFGHIJKLMNOPQRSTUVWXY"},
                   u"ABCDEFGHIJKLMNOPQRST:"},
        FormatCase{"NameFieldEmpty", u"%-20.20s:", {u""}, u"                    :"},
        FormatCase{"WidthCountsCodeUnits", u"%-4s|", {u"\U0001F600"}, u"\U0001F600  |"},
        FormatCase{"UpperCaseType", u"%S", {u"x"}, u"x"}),
    CaseName);

// Precision pads the digits before the sign is put in front, so -5 with ".3" goes from "005" to
// "-005". INT64_MIN has no positive counterpart in 64 bits, which is why its magnitude is formed
// in unsigned arithmetic. An int argument is widened to 64 bits first, so -1 in hex has sixteen
// digits. The pointer row builds its zeros from sizeof(void*): 14 of them before 1F where pointers
// have 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatTextFills,
    testing::Values(
        FormatCase{"Decimal", u"%d", {42}, u"42"}, FormatCase{"Negative", u"%d", {-7}, u"-7"},
        FormatCase{"PrecisionIsMinimumDigits", u"%.3d", {5}, u"005"},
        FormatCase{"PrecisionAfterSign", u"%.3d", {-5}, u"-005"},
        FormatCase{"PrecisionDoesNotCut", u"%.2d", {12345}, u"12345"},
        FormatCase{"WidthAndPrecision", u"%5.3d|", {7}, u"  007|"},
        FormatCase{"LeftAligned", u"%-5d|", {7}, u"7    |"},
        FormatCase{"Int64Min", u"%d", {static_cast<long long>(INT64_MIN)}, u"-9223372036854775808"},
        FormatCase{"UpperCaseDecimal", u"%D", {5}, u"5"},
        FormatCase{"Unsigned", u"%u", {42}, u"42"},
        FormatCase{"UnsignedOfNegative", u"%u", {-1}, u"18446744073709551615"},
        FormatCase{"HexUpperCase", u"%x", {255}, u"FF"},
        FormatCase{"HexPrecision", u"%.4x", {255}, u"00FF"},
        FormatCase{"HexOfNegative", u"%X", {-1}, u"FFFFFFFFFFFFFFFF"},
        FormatCase{"PointerFullWidth",
                   u"%p",
                   {0x1F},
                   std::u16string(2 * sizeof(void*) - 2, u'0') + u"1F"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Floats, FormatTextFills,
    testing::Values(
        FormatCase{"FixedDefaultTwoDecimals", u"%f", {3.14159}, u"3.14"},
        FormatCase{"FixedRounds", u"%.0f", {2.7}, u"3"},
        FormatCase{"FixedWidth", u"%8.2f|", {-1.5}, u"   -1.50|"},
        FormatCase{"FixedLarge", u"%f", {1e20}, u"100000000000000000000.00"},
        FormatCase{"FixedZeroLosesSign", u"%f", {-0.001}, u"0.00"},
        FormatCase{"ExponentDefault15Digits", u"%e", {1234.5}, u"1.23450000000000E+003"},
        FormatCase{"ExponentPrecisionIsDigits", u"%.3e", {0.000123456}, u"1.23E-004"},
        FormatCase{"ExponentOneDigit", u"%.1e", {5.0}, u"5E+000"},
        FormatCase{"GeneralFixed", u"%g", {1234.5}, u"1234.5"},
        FormatCase{"GeneralWhole", u"%g", {100.0}, u"100"},
        FormatCase{"GeneralNegative", u"%g", {-2.5}, u"-2.5"},
        FormatCase{"GeneralZero", u"%g", {0.0}, u"0"},
        FormatCase{"GeneralSmallestFixed", u"%g", {0.00001}, u"0.00001"},
        FormatCase{"GeneralTinyIsScientific", u"%g", {0.000001}, u"1E-6"},
        FormatCase{"GeneralHugeIsScientific", u"%g", {1e20}, u"1E20"},
        FormatCase{"GeneralPrecisionTooSmallForFixed", u"%.3g", {1234.5}, u"1.23E3"},
        FormatCase{"NumberGroupsThousands", u"%n", {1234567.891}, u"1,234,567.89"},
        FormatCase{"NumberNegativeNoDecimals", u"%.0n", {-1234.0}, u"-1,234"},
        FormatCase{"NumberBelowThousand", u"%n", {999.0}, u"999.00"},
        FormatCase{"Money", u"%m", {1234.5}, u"1,234.50"},
        FormatCase{"Infinity", u"%f", {kInf}, u"INF"},
        FormatCase{"NegativeInfinity", u"%g", {-kInf}, u"-INF"},
        FormatCase{"NotANumber", u"%e", {std::numeric_limits<double>::quiet_NaN()}, u"NAN"}),
    CaseName);

// Arguments are taken in the order index, width, precision, value, so {8, 3, 3.14159} gives
// "3.142" padded to 8. An index moves the shared position, and a later directive without one
// carries on from there: "%1:s %s" reads arguments 1 and 2. A "*" index counts from the start of
// the whole list, itself included, so the 2 in {2, a, b} picks b.
INSTANTIATE_TEST_SUITE_P(
    StarsAndIndexes, FormatTextFills,
    testing::Values(FormatCase{"StarWidth", u"%*d", {5, 42}, u"   42"},
                    FormatCase{"StarWidthLeft", u"%-*d|", {4, 1}, u"1   |"},
                    FormatCase{"NegativeStarWidthIsLeft", u"%*d|", {-4, 1}, u"1   |"},
                    FormatCase{"StarPrecision", u"%.*s", {2, u"abc"}, u"ab"},
                    FormatCase{"NegativeStarPrecisionIsNone", u"%.*s", {-1, u"abc"}, u"abc"},
                    FormatCase{"StarWidthAndPrecision", u"%*.*f|", {8, 3, 3.14159}, u"   3.142|"},
                    FormatCase{"IndexReorders", u"%1:s %0:s", {u"a", u"b"}, u"b a"},
                    FormatCase{"IndexThenNext", u"%1:s %s", {u"a", u"b", u"c"}, u"b c"},
                    FormatCase{"IndexRepeats", u"%0:s%0:s", {u"a"}, u"aa"},
                    FormatCase{"IndexWithWidth", u"%1:-3s|", {u"a", u"b"}, u"b  |"},
                    FormatCase{"StarIndex", u"%*:s", {2, u"a", u"b"}, u"b"}),
    CaseName);

class FormatTextRejects : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextRejects, ThrowsNamingTheFault) {
  const FormatCase& c = GetParam();
  try {
    std::u16string text = FormatText(c.format, c.args);
    // Reached only when nothing was thrown; the text shows what the row gave instead.
    ADD_FAILURE() << "no error; gave " << platform::ToUtf8(text);
  } catch (const Exception& error) {
    EXPECT_EQ(platform::ToUtf8(error.Message()), platform::ToUtf8(c.expected));
  }
}

// Integers and floating-point numbers are not converted into each other, in either direction.
// Parse stores the directive's text before Emit takes an argument, so a wrong "*" value is
// reported with the whole "%*d". A number for a bare "%s" falls out of the shortcut and is refused
// in Put.
INSTANTIATE_TEST_SUITE_P(
    Mismatches, FormatTextRejects,
    testing::Values(
        FormatCase{
            "DecimalWithText", u"%d", {u"x"}, u"Format '%d' invalid or incompatible with argument"},
        FormatCase{
            "TextWithNumber", u"%s", {1}, u"Format '%s' invalid or incompatible with argument"},
        FormatCase{
            "FixedWithInteger", u"%f", {1}, u"Format '%f' invalid or incompatible with argument"},
        FormatCase{
            "DecimalWithFloat", u"%d", {1.5}, u"Format '%d' invalid or incompatible with argument"},
        FormatCase{
            "HexWithText", u"%x", {u"x"}, u"Format '%x' invalid or incompatible with argument"},
        FormatCase{"QuotesTheWholeDirective",
                   u"x %-5.2d y",
                   {u"t"},
                   u"Format '%-5.2d' invalid or incompatible with argument"},
        FormatCase{"StarWithText",
                   u"%*d",
                   {u"a", 1},
                   u"Format '%*d' invalid or incompatible with argument"},
        FormatCase{"SecondArgumentWrong",
                   u"%s %d",
                   {u"a", u"b"},
                   u"Format '%d' invalid or incompatible with argument"}),
    CaseName);

// The braced {5} is a list of one argument, not a count; "*" spends it as the width and leaves no
// value to print.
INSTANTIATE_TEST_SUITE_P(
    MissingArguments, FormatTextRejects,
    testing::Values(
        FormatCase{"NoArguments", u"%d", {}, u"No argument for format '%d'"},
        FormatCase{"TooFew", u"%s %s", {u"a"}, u"No argument for format '%s'"},
        FormatCase{"IndexBeyondTheList", u"%3:s", {u"a"}, u"No argument for format '%3:s'"},
        FormatCase{"StarWithoutArgument", u"%*d", {}, u"No argument for format '%*d'"},
        FormatCase{"StarTakesTheOnlyArgument", u"%*d", {5}, u"No argument for format '%*d'"}),
    CaseName);

// The quoted part shows how far parsing got. In "%--5d" the second "-" is read as the type, so the
// quote ends there. The width is checked digit by digit: nine 9s still fit INT_MAX, the tenth does
// not, and the quote stops after it.
INSTANTIATE_TEST_SUITE_P(
    BadDirectives, FormatTextRejects,
    testing::Values(
        FormatCase{"UnknownType", u"%q", {1}, u"Format '%q' invalid: unknown directive type"},
        FormatCase{"DoubleMinus", u"%--5d", {1}, u"Format '%--' invalid: unknown directive type"},
        FormatCase{"TrailingPercent",
                   u"50%",
                   {},
                   u"Format '%' invalid: the text ends inside the directive"},
        FormatCase{"EndsAfterWidth",
                   u"%-5",
                   {1},
                   u"Format '%-5' invalid: the text ends inside the directive"},
        FormatCase{
            "IndexMissing", u"%:s", {u"a"}, u"Format '%:' invalid: index missing before ':'"},
        FormatCase{"WidthTooLarge",
                   u"%99999999999d",
                   {1},
                   u"Format '%9999999999' invalid: number too large"}),
    CaseName);

// FormatInto fills after what the buffer holds, in place: a record's
// message is filled into a buffer kept from record to record.
struct IntoCase {
  const char* name;
  std::u16string before;  // what the buffer held
  std::u16string format;
  FormatArgs args;
  std::u16string expected;  // what it holds afterwards
};

void PrintTo(const IntoCase& c, std::ostream* os) { *os << c.name; }

class FormatIntoAppends : public testing::TestWithParam<IntoCase> {};

TEST_P(FormatIntoAppends, AfterWhatTheBufferHeld) {
  const IntoCase& c = GetParam();
  std::u16string out = c.before;
  FormatInto(c.format, c.args, out);
  EXPECT_EQ(platform::ToUtf8(out), platform::ToUtf8(c.expected));
}

// Emit notes the buffer's length before it appends: with "x" held that is 1, so "7" goes in at 1
// and its three spaces are inserted there, giving "x   7".
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatIntoAppends,
    testing::Values(
        IntoCase{"EmptyBuffer", u"", u"[%s]", {u"a"}, u"[a]"},
        IntoCase{"AfterEarlierText", u"처리: ", u"[%s] >> [%s]", {u"a", u"b"}, u"처리: [a] >> [b]"},
        // Padding goes in front of the directive's own text, never in front
        // of what the buffer held.
        IntoCase{"RightAlignedAfterEarlierText", u"x", u"%4d|", {7}, u"x   7|"},
        IntoCase{"LeftAlignedAfterEarlierText", u"x", u"%-4s|", {u"ab"}, u"xab  |"},
        IntoCase{"EmptyFormatLeavesTheBuffer", u"kept", u"", {}, u"kept"}),
    [](const auto& info) { return std::string(info.param.name); });

// A filling that fails takes nothing it had appended: the buffer holds
// what it held before, also when the fault comes after a directive that
// was filled.
TEST(FormatIntoFails, LeavesTheBufferAsItWas) {
  // These formats fail for different reasons (wrong argument, none left, unknown type, text ending
  // early), and in them a directive has already been filled by then. Run must therefore cut the
  // buffer back to its starting length before it rethrows.
  for (const std::u16string format : {u"[%s] %d", u"[%s] %s %s", u"%5s %q", u"%s %"}) {
    std::u16string out = u"before";
    EXPECT_THROW(FormatInto(format, {u"name", u"x"}, out), Exception) << platform::ToUtf8(format);
    EXPECT_EQ(platform::ToUtf8(out), "before") << platform::ToUtf8(format);
  }
}

// The arguments as a braced list at the call: borrowed texts are read where
// the caller holds them, and the directives take them as they take owned
// ones.
TEST(FormatArgList, BracedListWithBorrowedTexts) {
  // Named strings, because Borrowed keeps only their address; they must stay alive and unchanged
  // until FormatText returns.
  const std::u16string from = u"보고서^hwpcv++";
  const std::u16string to = u"보고서.hwp";
  EXPECT_EQ(FormatText(u"[%s] > {%s]", {FormatArg::Borrowed(from), FormatArg::Borrowed(to)}),
            u"[보고서^hwpcv++] > {보고서.hwp]");
  // The width and precision force the full way through Put, which narrows a view of the borrowed
  // text to 3 units and leaves the string itself alone; nine spaces then fill the width of 12.
  EXPECT_EQ(FormatText(u"%-12.3s|%d", {FormatArg::Borrowed(from), 3}), u"보고서         |3");
  EXPECT_EQ(FormatText(u"%1:s %0:s", {FormatArg::Borrowed(from), FormatArg::Borrowed(to)}),
            u"보고서.hwp 보고서^hwpcv++");
}

}  // namespace
}  // namespace morwick
