#include "platform/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/text.h"

namespace morwick {
namespace {

TEST(ExceptionText, KeepsTheMessageAndNarrowsItAsUtf8) {
  const Exception error(u"파일 \xDCFF");
  EXPECT_EQ(error.Message(), u"파일 \xDCFF");
  EXPECT_STREQ(error.what(), "\xED\x8C\x8C\xEC\x9D\xBC \xEF\xBF\xBD");
}

// What a guard makes of each kind of thrown value.
struct CaughtRow {
  const char* name;
  std::function<void()> raise;
  std::u16string expected;
  friend void PrintTo(const CaughtRow& row, std::ostream* out) { *out << row.name; }
};

class CurrentExceptionMessageTest : public ::testing::TestWithParam<CaughtRow> {};

TEST_P(CurrentExceptionMessageTest, GivesTheMessageOfWhatWasThrown) {
  std::u16string message = u"(not caught)";
  try {
    GetParam().raise();
  } catch (...) {
    message = CurrentExceptionMessage(u"nothing to tell");
  }
  EXPECT_EQ(platform::ToUtf8(message), platform::ToUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CurrentExceptionMessageTest,
    ::testing::Values(
        // The message exactly as raised, a byte escape included, not its
        // narrowed what().
        CaughtRow{"OwnExceptionKeepsItsUtf16Message", [] { throw Exception(u"폴더 \xDCFF 없음"); },
                  u"폴더 \xDCFF 없음"},
        CaughtRow{"StandardExceptionReadsWhatAsUtf8",
                  [] { throw std::runtime_error("\xED\x8C\x8C\xEC\x9D\xBC full"); }, u"파일 full"},
        // Bytes that are no UTF-8 stay as their escapes, as a name's do.
        CaughtRow{"StandardExceptionWithBytesThatAreNoUtf8",
                  [] { throw std::runtime_error("a\xFF"); }, u"a\xDCFF"},
        CaughtRow{"DerivedStandardException", [] { throw std::out_of_range("index 9"); },
                  u"index 9"},
        CaughtRow{"OtherThrownValueGivesTheCallersText", [] { throw 7; }, u"nothing to tell"},
        CaughtRow{"ThrownTextIsNoMessage", [] { throw "text"; }, u"nothing to tell"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurrentExceptionMessageDefault, OtherThrownValueIsAnUnknownException) {
  std::u16string message;
  try {
    throw 1.5;
  } catch (...) {
    message = CurrentExceptionMessage();
  }
  EXPECT_EQ(message, u"Unknown exception");
}

// A guard that asks with nothing in flight gets its own text instead of
// ending the program.
TEST(CurrentExceptionMessageDefault, NoExceptionBeingHandledGivesTheCallersText) {
  EXPECT_EQ(CurrentExceptionMessage(u"none"), u"none");
}

// Asked inside a nested handler, the innermost exception is the one told;
// back in the outer handler, the outer one again.
TEST(CurrentExceptionMessageDefault, NestedHandlersTellTheirOwnException) {
  std::u16string inner, outer;
  try {
    throw Exception(u"outer");
  } catch (...) {
    try {
      throw std::runtime_error("inner");
    } catch (...) {
      inner = CurrentExceptionMessage();
    }
    outer = CurrentExceptionMessage();
  }
  EXPECT_EQ(inner, u"inner");
  EXPECT_EQ(outer, u"outer");
}

}  // namespace
}  // namespace morwick
