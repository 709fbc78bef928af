// The message catalogue: every message in both languages with the same
// arguments, the arguments put in, and the language chosen from the
// environment.
#include "cli/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace morwick::cli {
namespace {

// The argument places ("{1}", "{2}") a text holds.
std::set<std::string> Places(std::string_view text) {
  std::set<std::string> places;
  // The search goes on one character past each brace, so a brace that opens no place doesn't hide
  // a place after it. Only one-character places are found: in "{10}" the character two past the
  // brace is "0", and it is passed over.
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    // The bound comes first, so a brace among the last two characters is never read past.
    if (at + 2 < text.size() && text[at + 2] == '}') {
      places.insert(std::string(text.substr(at, 3)));
    }
  }
  return places;
}

// Hangul syllables are U+AC00..U+D7A3: in UTF-8 their lead bytes are
// 0xEA..0xED.
bool HasHangul(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed; a lead byte such as 0xEC would then be -20 and never fall in the
    // range.
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes are 0x80..0xBF, so none of them can pass for a lead byte. "처" (U+CC98) is
    // EC B2 98 and is found by its first byte.
    if (byte >= 0xEA && byte <= 0xED) return true;
  }
  return false;
}

TEST(MessagesTest, EveryMessageIsInBothLanguagesWithTheSameArguments) {
  // The enumerators count up from 0 and kCount stands last, so the cast reaches each message, and
  // one added before kCount is checked with no change here.
  for (std::size_t i = 0; i < kMsgCount; ++i) {
    const auto id = static_cast<Msg>(i);
    const std::string_view english = Template(Language::kEnglish, id);
    const std::string_view korean = Template(Language::kKorean, id);
    SCOPED_TRACE(std::string(english));
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(korean.empty());
    EXPECT_NE(english, korean);
    // Without the log's name find gives npos and substr takes the whole text; with it, only the
    // part before the name is checked.
    EXPECT_FALSE(HasHangul(english.substr(0, english.find("처리결과"))))
        << "English text holds Hangul (other than the log's name)";
    // Sets are compared, so a language may order or repeat its places as its grammar needs, but
    // may not drop or add one.
    EXPECT_EQ(Places(english), Places(korean));
  }
}

// The Korean texts are written in the polite style; a sentence that ends a
// message ends in it (the reports' short labels aside).
TEST(MessagesTest, KoreanSentencesEndPolitely) {
  for (const Msg id : {Msg::kNothingRenamed, Msg::kStdinNotTerminal, Msg::kLogsNotWritable,
                       Msg::kNoFolderGiven, Msg::kNotAFolder, Msg::kNoSuchFolder,
                       Msg::kNothingToUndo, Msg::kTryHelp, Msg::kLastAndLog}) {
    const std::string_view text = Template(Language::kKorean, id);
    // The ending is looked for anywhere in the text, so a message that goes on after its polite
    // sentence still passes.
    const bool polite = text.find("니다") != std::string_view::npos ||
                        text.find("십시오") != std::string_view::npos;
    EXPECT_TRUE(polite) << text;
  }
}

TEST(MessagesTest, ArgumentsGoInTheirPlacesInEitherOrder) {
  EXPECT_EQ(TextIn(Language::kEnglish, Msg::kSummaryMoved, {"3", "1", "2"}),
            "moved 3, failed 1, skipped 2");
  EXPECT_EQ(TextIn(Language::kKorean, Msg::kSummaryMoved, {"3", "1", "2"}),
            "변경 3, 실패 1, 건너뜀 2");
  // The Korean text names the folder before the count.
  EXPECT_EQ(TextIn(Language::kEnglish, Msg::kNotUndoneMoves, {"2 moves", "/s", "why"}),
            "not undone: 2 moves in /s: why");
  EXPECT_EQ(TextIn(Language::kKorean, Msg::kNotUndoneMoves, {"이동 2건", "/s", "why"}),
            "되돌리지 못함: /s의 이동 2건: why");
  // An argument is put in as it is, braces and all.
  EXPECT_EQ(TextIn(Language::kEnglish, Msg::kNotAFolder, {"{2}"}), "{2}: not a folder");
}

TEST(MessagesTest, TextFollowsTheLanguageSet) {
  // The language is one setting for the whole process, so this holds only while each test that
  // changes it puts English back.
  EXPECT_EQ(CurrentLanguage(), Language::kEnglish) << "English until set";
  SetLanguage(Language::kKorean);
  const std::string korean = Text(Msg::kNothingRenamed);
  // English is restored before the Korean text is checked, so a failed expectation can't leave
  // Korean set for other tests. The text was copied into a string beforehand.
  SetLanguage(Language::kEnglish);
  EXPECT_EQ(korean, "이름을 바꾼 파일은 없습니다");
  EXPECT_EQ(Text(Msg::kNothingRenamed), "nothing renamed");
}

struct LanguageRow {
  const char* label;
  // A name missing from the map is a variable not set; one mapped to "" is set but empty.
  // ChooseLanguage gets the two differently.
  std::map<std::string, std::string> variables;
  std::optional<std::uint16_t> ui_language;  // Windows' user UI language
  Language language;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in LanguageRow's
// namespace; a failing row is then shown by its label.
void PrintTo(const LanguageRow& row, std::ostream* os) { *os << row.label; }

class ChooseLanguageTest : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(ChooseLanguageTest, TheLanguageComesFromTheEnvironment) {
  const LanguageRow& row = GetParam();
  LanguageSources sources;
  // The lambda holds `row` by reference, which is enough because it is called only within this
  // test. The real environment is never read, so the machine's own locale can't change the
  // outcome.
  sources.variable = [&](const char* name) -> std::optional<std::string> {
    const auto found = row.variables.find(name);
    if (found == row.variables.end()) return std::nullopt;
    return found->second;
  };
  sources.ui_language = row.ui_language;
  EXPECT_EQ(ChooseLanguage(sources), row.language);
}

// A Windows language id has the primary language in its low ten bits and the sublanguage above
// them: 0x0412 is 0x12 with sublanguage 1.
constexpr std::uint16_t kKoreanUi = 0x0412;   // ko-KR
constexpr std::uint16_t kEnglishUi = 0x0409;  // en-US
constexpr Language kKo = Language::kKorean;
constexpr Language kEn = Language::kEnglish;

// The rows pin down the order of the sources: MORWICK_LANG, then the UI language if there is one,
// then LC_ALL, LC_MESSAGES and LANG. A row that tests precedence gives the losing source the other
// language, so a wrong order changes the result.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChooseLanguageTest,
    ::testing::Values(
        LanguageRow{"NothingSet", {}, std::nullopt, kEn},
        LanguageRow{"LangKorean", {{"LANG", "ko_KR.UTF-8"}}, std::nullopt, kKo},
        LanguageRow{"LangKoreanEucKr", {{"LANG", "ko_KR.eucKR"}}, std::nullopt, kKo},
        LanguageRow{"LangKoreanBare", {{"LANG", "ko"}}, std::nullopt, kKo},
        LanguageRow{"LangEnglish", {{"LANG", "en_US.UTF-8"}}, std::nullopt, kEn},
        LanguageRow{"LangC", {{"LANG", "C"}}, std::nullopt, kEn},
        // A language whose code only begins like Korean's.
        LanguageRow{"LangKok", {{"LANG", "kok_IN"}}, std::nullopt, kEn},
        LanguageRow{"LcMessagesBeforeLang",
                    {{"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "en_US.UTF-8"}},
                    std::nullopt,
                    kKo},
        LanguageRow{"LcAllBeforeLcMessages",
                    {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}},
                    std::nullopt,
                    kEn},
        LanguageRow{
            "EmptyLcAllIsNotSet", {{"LC_ALL", ""}, {"LANG", "ko_KR.UTF-8"}}, std::nullopt, kKo},
        LanguageRow{"OverrideKorean", {{"MORWICK_LANG", "ko"}, {"LC_ALL", "C"}}, std::nullopt, kKo},
        LanguageRow{
            "OverrideEnglish", {{"MORWICK_LANG", "en"}, {"LANG", "ko_KR.UTF-8"}}, kKoreanUi, kEn},
        LanguageRow{"OverrideOfAnotherLanguageIsIgnored",
                    {{"MORWICK_LANG", "fr"}, {"LANG", "ko_KR.UTF-8"}},
                    std::nullopt,
                    kKo},
        // Windows: the user's UI language, whatever the POSIX variables say.
        LanguageRow{"WindowsKoreanUi", {{"LANG", "en_US.UTF-8"}}, kKoreanUi, kKo},
        LanguageRow{"WindowsEnglishUi", {{"LANG", "ko_KR.UTF-8"}}, kEnglishUi, kEn},
        LanguageRow{"WindowsKoreanUiOverridden", {{"MORWICK_LANG", "en"}}, kKoreanUi, kEn}),
    [](const ::testing::TestParamInfo<LanguageRow>& info) {
      // The label becomes part of the test's name, so it has to be unique among the rows and made
      // of letters, digits and underscores.
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace morwick::cli
