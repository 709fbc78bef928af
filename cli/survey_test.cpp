// The survey's pure parts in-process: the kind of each name, the counting
// over folders read by a stand-in reader, the text and JSON reports, the
// JSON writer, the survey's options; and the strict JSON reader the tests
// check the reports with.
#include "cli/survey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/options.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/json_reader.h"
#include "transform/folder_list.h"

namespace morwick::cli {

void PrintTo(SurveyKind kind, std::ostream* os) { *os << SurveyKindName(kind); }

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::JsonValue;
using testing::ParseJson;

// ---- the kind of a name ------------------------------------------------------

struct KindRow {
  const char* label;
  std::u16string name;
  SurveyKind kind;
};
void PrintTo(const KindRow& row, std::ostream* os) { *os << row.label; }

class ClassifyTest : public ::testing::TestWithParam<KindRow> {};

TEST_P(ClassifyTest, NameFallsInItsKind) {
  EXPECT_EQ(ClassifyFileName(GetParam().name), GetParam().kind);
}

constexpr SurveyKind kTransform = SurveyKind::kTransform;
constexpr SurveyKind kLossy = SurveyKind::kLossy;
constexpr SurveyKind kTransformed = SurveyKind::kTransformed;
constexpr SurveyKind kForeign = SurveyKind::kForeign;
constexpr SurveyKind kUntouched = SurveyKind::kUntouched;

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifyTest,
    ::testing::Values(
        // A transform renames them and a restore gives the name back.
        KindRow{"Plain", u"report.docx", kTransform},
        KindRow{"SeveralDots", u"a.tar.gz", kTransform},
        KindRow{"Korean", u"보고서.hwp", kTransform},
        KindRow{"AstralCharacter", u"사진\U0001F600.jpg", kTransform},
        KindRow{"OnlyAnExtension", u".htaccess", kTransform},
        KindRow{"EndsWithADot", u"abc.", kTransform},
        KindRow{"CaretInTheStem", u"a^b.txt", kTransform},
        KindRow{"MarkerInTheStem", u"cv++.txt", kTransform},
        KindRow{"ShorterThanTheMarker", u"a.b", kTransform},
        KindRow{"UpperCaseMarker", u"photo.CV++", kTransform},
        // A transform renames them; a restore gives another name.
        KindRow{"CaretInTheExtension", u"a.b^c", kLossy},
        KindRow{"MarkerInsideTheExtension", u"x.cv++y", kLossy},
        KindRow{"CaretRightAfterTheDot", u"a.^b", kLossy},
        // The server's form: a restore maps them back exactly.
        KindRow{"Transformed", u"report^docxcv++", kTransformed},
        KindRow{"TransformedWithADotInTheStem", u"a.tar^gzcv++", kTransformed},
        KindRow{"TransformedKorean", u"보고서^hwpcv++", kTransformed},
        KindRow{"TransformedOnlyAnExtension", u"^txtcv++", kTransformed},
        KindRow{"TransformedEmptyExtension", u"abc^cv++", kTransformed},
        KindRow{"TransformedCaretInTheStem", u"a^b^txtcv++", kTransformed},
        KindRow{"TransformedUpperCaseMarker", u"photo^CV++cv++", kTransformed},
        // A restore renames them, though no transform made them.
        KindRow{"BothButNeverTransformed", u"note^cv++.txt", kForeign},
        KindRow{"MarkerNotAtTheEnd", u"a^cv++b", kForeign},
        KindRow{"CaretLast", u"memocv++^", kForeign},
        KindRow{"PlainExtensionAfterTheMarker", u"report^docxcv++.bak", kForeign},
        KindRow{"MarkerOnlyBeforeTheLastCaret", u"xcv++^doc", kForeign},
        KindRow{"MarkerTwiceAfterTheCaret", u"x^cv++ycv++", kForeign},
        KindRow{"RestoredNameHasNoExtension", u"a^b:ccv++", kForeign},
        KindRow{"RestoredNameEndsWithTheMarker", u"a^cv++cv++", kForeign},
        // Neither run renames them.
        KindRow{"NoExtension", u"README", kUntouched},
        KindRow{"EndsWithTheMarker", u"photo.cv++", kUntouched},
        KindRow{"ExtensionEndsWithTheMarker", u"x.jpgcv++", kUntouched},
        KindRow{"ShortWithoutADot", u"ab", kUntouched},
        KindRow{"DelimiterAfterTheDot", u"a.b\\c", kUntouched},
        KindRow{"UpperCaseMarkerOnly", u"photo^DOCCV++", kUntouched},
        KindRow{"CaretWithoutMarker", u"a^b", kUntouched},
        KindRow{"MarkerAlone", u"cv++", kUntouched}, KindRow{"Empty", u"", kUntouched}),
    [](const ::testing::TestParamInfo<KindRow>& info) { return std::string(info.param.label); });

TEST(SurveyKindNameTest, EveryKindHasItsOwnNameAndComesBackFromIt) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    const auto kind = static_cast<SurveyKind>(i);
    names.emplace_back(SurveyKindName(kind));
    EXPECT_EQ(SurveyKindNamed(SurveyKindName(kind)), kind);
  }
  EXPECT_THAT(names, ElementsAre("transform", "lossy", "transformed", "foreign", "untouched",
                                 "hidden-files", "hidden-folders", "unreadable"));
  EXPECT_EQ(SurveyKindNames(),
            "transform, lossy, transformed, foreign, untouched, hidden-files, hidden-folders, "
            "unreadable");
  for (const char* other : {"", "Transform", "hidden", "transform ", "all"}) {
    EXPECT_EQ(SurveyKindNamed(other), std::nullopt) << other;
  }
}

// ---- counting over folders ---------------------------------------------------

const std::u16string kDelimiter(1, platform::kPathDelimiter);

// The full path of `name` in the folder `folder` (no trailing delimiter).
std::u16string In(const std::u16string& folder, const std::u16string& name) {
  return folder + kDelimiter + name;
}

// Folders read from a table instead of the disk; a folder not in it cannot
// be opened. Records which folders were read, with the path it was given.
class TableReader {
 public:
  std::map<std::u16string, FolderListing> folders;  // by path with trailing delimiter
  std::vector<std::u16string> read;

  FolderReader Reader() {
    return [this](const std::u16string& path, const std::optional<platform::FolderId>&,
                  FolderListing& listing) {
      read.push_back(path);
      const auto found = folders.find(path);
      if (found == folders.end()) {
        listing = FolderListing{ReadTrouble::kNotOpened, {}, {}};
      } else {
        listing = found->second;
      }
    };
  }
};

class SurveyFoldersTest : public ::testing::Test {
 protected:
  SurveyFoldersTest() : a_(u"A"), b_(u"A" + kDelimiter + u"B"), c_(u"C") {
    for (const std::u16string* folder : {&a_, &b_, &c_}) {
      list_.Append(*folder, platform::FolderId{1, static_cast<std::uint64_t>(list_.Count())});
    }
  }
  void Give(const std::u16string& folder, FolderListing listing) {
    table_.folders[folder + kDelimiter] = std::move(listing);
  }

  std::u16string a_, b_, c_;
  TargetFolderList list_;
  TableReader table_;
};

TEST_F(SurveyFoldersTest, CountsEachKindAndKeepsTheFirstPathsInTheOrderFound) {
  Give(a_, FolderListing{ReadTrouble::kNone,
                         {u"1.txt", u"README", u"2.txt", u"a.b^c", u"done^txtcv++", u"3.txt",
                          u"note^cv++.txt", u"a^cv++b"},
                         {{u".profile", false}, {u".cache", true}}});
  Give(b_, FolderListing{ReadTrouble::kNone, {u"4.txt", u"5.txt", u"6.txt"}, {}});
  Give(c_, FolderListing{ReadTrouble::kNone, {u"7.txt"}, {{u".git", true}}});
  int told = 0;
  SurveyHooks hooks;
  hooks.folder_done = [&](const SurveyReport& so_far) {
    ++told;
    EXPECT_EQ(so_far.folders_read, told);
  };
  const SurveyReport report = SurveyFolders(list_, table_.Reader(), hooks);

  EXPECT_THAT(table_.read, ElementsAre(a_ + kDelimiter, b_ + kDelimiter, c_ + kDelimiter));
  EXPECT_EQ(told, 3);
  EXPECT_EQ(report.folders, 3);
  EXPECT_EQ(report.folders_read, 3);
  EXPECT_TRUE(report.unreadable.empty());
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(report[kTransform].count, 7);
  EXPECT_THAT(report[kTransform].first,
              ElementsAre(In(a_, u"1.txt"), In(a_, u"2.txt"), In(a_, u"3.txt"), In(b_, u"4.txt"),
                          In(b_, u"5.txt")));
  EXPECT_EQ(report[kLossy].count, 1);
  EXPECT_THAT(report[kLossy].first, ElementsAre(In(a_, u"a.b^c")));
  EXPECT_EQ(report[kTransformed].count, 1);
  EXPECT_EQ(report[kForeign].count, 2);
  EXPECT_THAT(report[kForeign].first, ElementsAre(In(a_, u"note^cv++.txt"), In(a_, u"a^cv++b")));
  // note^cv++.txt has an extension; a^cv++b has none.
  EXPECT_EQ(report.foreign_forward, 1);
  EXPECT_EQ(report[kUntouched].count, 1);
  EXPECT_EQ(report[SurveyKind::kHiddenFile].count, 1);
  EXPECT_THAT(report[SurveyKind::kHiddenFile].first, ElementsAre(In(a_, u".profile")));
  EXPECT_EQ(report[SurveyKind::kHiddenFolder].count, 2);
  EXPECT_THAT(report[SurveyKind::kHiddenFolder].first,
              ElementsAre(In(a_, u".cache"), In(c_, u".git")));
  EXPECT_EQ(report.Files(), 12);
}

// A folder that cannot be opened or is not the one listed counts nothing; a
// listing cut short counts what it read, as a run handles those files.
TEST_F(SurveyFoldersTest, FoldersThatCannotBeReadAreNamedWithTheirReason) {
  Give(b_, FolderListing{ReadTrouble::kCutShort, {u"x.txt"}, {{u".h", false}}});
  Give(c_, FolderListing{ReadTrouble::kNotTheListed, {}, {}});
  const SurveyReport report = SurveyFolders(list_, table_.Reader(), SurveyHooks{});

  EXPECT_EQ(report.folders, 3);
  EXPECT_EQ(report.folders_read, 0);
  ASSERT_EQ(report.unreadable.size(), 3u);
  EXPECT_EQ(report.unreadable[0].path, a_);
  EXPECT_EQ(report.unreadable[0].trouble, ReadTrouble::kNotOpened);
  EXPECT_EQ(report.unreadable[1].path, b_);
  EXPECT_EQ(report.unreadable[1].trouble, ReadTrouble::kCutShort);
  EXPECT_EQ(report.unreadable[2].path, c_);
  EXPECT_EQ(report.unreadable[2].trouble, ReadTrouble::kNotTheListed);
  EXPECT_EQ(report[SurveyKind::kUnreadable].count, 3);
  EXPECT_THAT(report[SurveyKind::kUnreadable].first, ElementsAre(a_, b_, c_));
  EXPECT_EQ(report[kTransform].count, 1);
  EXPECT_EQ(report[SurveyKind::kHiddenFile].count, 1);
}

// --list: every path of the one kind, more than the first few, as found.
TEST_F(SurveyFoldersTest, TheListedKindGoesOutWholeAndNoOtherKind) {
  FolderListing many{ReadTrouble::kNone, {}, {}};
  std::vector<std::u16string> expected;
  for (int i = 0; i < 12; ++i) {
    const std::u16string number = platform::FromUtf8(std::to_string(i));
    const std::u16string name = platform::FromUtf8("f").append(number).append(u"^txtcv++");
    many.files.push_back(name);
    many.files.push_back(platform::FromUtf8("plain").append(number).append(u".txt"));
    expected.push_back(In(a_, name));
  }
  Give(a_, many);
  Give(b_, FolderListing{ReadTrouble::kNone, {u"z^gzcv++"}, {}});
  expected.push_back(In(b_, u"z^gzcv++"));
  std::vector<std::u16string> listed;
  SurveyHooks hooks;
  hooks.list = kTransformed;
  hooks.listed = [&](const std::u16string& path) { listed.push_back(path); };
  const SurveyReport report = SurveyFolders(list_, table_.Reader(), hooks);
  EXPECT_THAT(listed, ElementsAreArray(expected));
  EXPECT_EQ(report[kTransformed].count, 13);
  EXPECT_EQ(report[kTransformed].first.size(), SurveyReport::kFirstNames);
}

// The stop is asked before each folder and after each file: the file in
// hand is counted, nothing after it.
TEST_F(SurveyFoldersTest, StopEndsTheSurveyAfterTheFileInHand) {
  Give(a_, FolderListing{ReadTrouble::kNone, {u"1.txt", u"2.txt"}, {}});
  Give(b_, FolderListing{ReadTrouble::kNone, {u"3.txt", u"4.txt", u"5.txt"}, {}});
  Give(c_, FolderListing{ReadTrouble::kNone, {u"6.txt"}, {}});
  int asked = 0;
  int told = 0;
  SurveyHooks hooks;
  // Asked: before A, after 1 and 2, before B, after 3 (true).
  hooks.stop = [&] { return ++asked == 5; };
  hooks.folder_done = [&](const SurveyReport&) { ++told; };
  const SurveyReport report = SurveyFolders(list_, table_.Reader(), hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(report[kTransform].count, 3);
  EXPECT_THAT(table_.read, ElementsAre(a_ + kDelimiter, b_ + kDelimiter));
}

TEST_F(SurveyFoldersTest, StopBeforeTheFirstFolderReadsNothing) {
  SurveyHooks hooks;
  hooks.stop = [] { return true; };
  const SurveyReport report = SurveyFolders(list_, table_.Reader(), hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_TRUE(table_.read.empty());
  EXPECT_EQ(report.Files(), 0);
  EXPECT_EQ(report.folders, 3);
}

// ---- the reports -------------------------------------------------------------

// A report made by hand, to hold the formats to what they show.
SurveyReport SmallReport() {
  SurveyReport report;
  report.folders = 4;
  report.folders_read = 3;
  auto set = [&](SurveyKind kind, long long count, std::vector<std::u16string> first) {
    report.kinds[static_cast<std::size_t>(kind)] = SurveyReport::Tally{count, std::move(first)};
  };
  set(kTransform, 7, {u"/s/1.txt", u"/s/2.txt", u"/s/3.txt", u"/s/4.txt", u"/s/5.txt"});
  set(kLossy, 1, {u"/s/a.b^c"});
  set(kForeign, 2, {u"/s/note^cv++.txt", u"/s/a^cv++b"});
  set(SurveyKind::kHiddenFolder, 1, {u"/s/.git"});
  set(SurveyKind::kUnreadable, 1, {u"/s/locked"});
  report.foreign_forward = 1;
  report.unreadable.push_back(UnreadableFolder{u"/s/locked", ReadTrouble::kNotOpened});
  return report;
}

TEST(SurveyTextTest, EachKindWithItsCountAndFirstPathsThenTheTotal) {
  EXPECT_EQ(SurveyText(SmallReport()),
            "transform                7  files a transform renames and a restore gives back\n"
            "  /s/1.txt\n"
            "  /s/2.txt\n"
            "  /s/3.txt\n"
            "  /s/4.txt\n"
            "  /s/5.txt\n"
            "  ... and 2 more\n"
            "lossy                    1  files a transform renames whose restore gives another "
            "name\n"
            "  /s/a.b^c\n"
            "transformed              0  files already transformed; a restore gives their names "
            "back\n"
            "foreign                  2  files a restore renames that no transform made (1 of "
            "them a transform renames too)\n"
            "  /s/note^cv++.txt\n"
            "  /s/a^cv++b\n"
            "untouched                0  files neither run renames\n"
            "hidden-files             0  hidden files, not looked at\n"
            "hidden-folders           1  hidden folders, not looked at, nor anything in them\n"
            "  /s/.git\n"
            "unreadable               1  folders that could not be read\n"
            "  /s/locked (could not be opened)\n"
            "total: 10 files in 4 folders (1 unreadable); not looked at: 0 hidden files, 1 "
            "hidden folder\n");
}

TEST(SurveyTextTest, AStoppedSurveySaysSoInItsTotal) {
  SurveyReport report;
  report.folders = 1;
  report.stopped = true;
  report.kinds[0].count = 1;
  report.kinds[0].first = {u"/a.txt"};
  EXPECT_THAT(SurveyText(report),
              ::testing::EndsWith("total: 1 file in 1 folder (0 unreadable); not looked at: 0 "
                                  "hidden files, 0 hidden folders; stopped before the end\n"));
}

std::vector<std::string> Paths(const JsonValue& first) {
  std::vector<std::string> paths;
  for (const JsonValue& name : first.items) paths.push_back(name["path"].string);
  return paths;
}

TEST(SurveyJsonTest, OneObjectWithTheTotalsAndEveryKind) {
  const std::string text = SurveyJson(SmallReport());
  std::string error;
  const std::optional<JsonValue> json = ParseJson(text, &error);
  ASSERT_TRUE(json) << error << "\n" << text;
  EXPECT_THAT(json->Keys(), ElementsAre("folders", "folders_read", "files", "stopped", "kinds",
                                        "unreadable_folders"));
  EXPECT_EQ((*json)["folders"].number, 4);
  EXPECT_EQ((*json)["folders_read"].number, 3);
  EXPECT_EQ((*json)["files"].number, 10);
  EXPECT_EQ((*json)["stopped"].type, JsonValue::Type::kBool);
  EXPECT_FALSE((*json)["stopped"].boolean);
  const JsonValue& kinds = (*json)["kinds"];
  EXPECT_THAT(kinds.Keys(), ElementsAre("transform", "lossy", "transformed", "foreign", "untouched",
                                        "hidden-files", "hidden-folders", "unreadable"));
  EXPECT_EQ(kinds["transform"]["count"].number, 7);
  EXPECT_THAT(Paths(kinds["transform"]["first"]),
              ElementsAre("/s/1.txt", "/s/2.txt", "/s/3.txt", "/s/4.txt", "/s/5.txt"));
  EXPECT_EQ(kinds["transformed"]["count"].number, 0);
  EXPECT_EQ(kinds["transformed"]["first"].type, JsonValue::Type::kArray);
  EXPECT_TRUE(kinds["transformed"]["first"].items.empty());
  EXPECT_EQ(kinds["foreign"]["transform_renames"].number, 1);
  EXPECT_FALSE(kinds["lossy"].Has("transform_renames"));
  EXPECT_THAT(Paths(kinds["hidden-folders"]["first"]), ElementsAre("/s/.git"));
  const JsonValue& unreadable = (*json)["unreadable_folders"];
  ASSERT_EQ(unreadable.items.size(), 1u);
  EXPECT_EQ(unreadable[0]["path"].string, "/s/locked");
  EXPECT_EQ(unreadable[0]["reason"].string, "could not be opened");
}

// Names that JSON must escape come back exactly; a name that is not valid
// Unicode comes as U+FFFD with its native bytes in hex beside it.
TEST(SurveyJsonTest, EveryNameIsValidJsonAndExactOrGivenInHex) {
  struct Row {
    const char* label;
    std::u16string path;
    std::string parsed;  // "path", as UTF-8
    std::string hex;     // "path_hex"; empty: none
  };
  // U+DCFF is the escape FromNative makes of a POSIX name byte 0xFF; on
  // Windows the same unit is an unpaired surrogate of a UTF-16 name.
#ifdef _WIN32
  const std::string escaped_hex = "6100ffdc";
#else
  const std::string escaped_hex = "61ff";
#endif
  const std::vector<Row> rows = {
      {"Quote", u"a\"b", "a\"b", ""},
      {"Backslash", u"a\\b", "a\\b", ""},
      {"LineBreakAndTab", u"a\nb\tc\r", "a\nb\tc\r", ""},
      {"ControlCharacters", u"\x01\x1f\x7f", "\x01\x1f\x7f", ""},
      {"Korean", u"보고서", "보고서", ""},
      {"AstralCharacter", u"\U0001F600", "\xF0\x9F\x98\x80", ""},
      {"EscapedByte", std::u16string(u"a") + char16_t(0xDCFF), "a\xEF\xBF\xBD", escaped_hex},
      {"LoneHighSurrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", "x\xEF\xBF\xBDy",
#ifdef _WIN32
       "780000d87900"},
#else
       "78efbfbd79"},  // no byte stands behind it: ToNative writes U+FFFD
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SurveyReport report;
    report.kinds[0].count = 1;
    report.kinds[0].first = {row.path};
    const std::string text = SurveyJson(report);
    std::string error;
    const std::optional<JsonValue> json = ParseJson(text, &error);
    ASSERT_TRUE(json) << error << "\n" << text;
    const JsonValue& name = (*json)["kinds"]["transform"]["first"][0];
    EXPECT_EQ(name["path"].string, row.parsed);
    if (row.hex.empty()) {
      EXPECT_FALSE(name.Has("path_hex"));
    } else {
      EXPECT_EQ(name["path_hex"].string, row.hex);
    }
  }
}

// ---- the JSON writer ---------------------------------------------------------

TEST(JsonWriterTest, StringsAreEscapedWhereJsonNeedsIt) {
  struct Row {
    std::u16string text;
    std::string written;
    bool exact;
  };
  const std::vector<Row> rows = {
      {u"plain", "\"plain\"", true},
      {u"\"\\/", "\"\\\"\\\\/\"", true},
      {u"\n\r\t\b\f", "\"\\n\\r\\t\\u0008\\u000c\"", true},
      {std::u16string(1, u'\0') + u"\x1f\x7f", "\"\\u0000\\u001f\\u007f\"", true},
      {u"é보", "\"\xC3\xA9\xEB\xB3\xB4\"", true},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\"", true},
      {std::u16string(1, char16_t(0xDC80)), "\"\xEF\xBF\xBD\"", false},
      {std::u16string(1, char16_t(0xDBFF)) + u"a",
       "\"\xEF\xBF\xBD"
       "a\"",
       false},
      {std::u16string(1, char16_t(0xDFFF)) + char16_t(0xD800), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"",
       false},
  };
  for (const Row& row : rows) {
    JsonWriter json;
    EXPECT_EQ(json.String(row.text), row.exact) << row.written;
    EXPECT_EQ(json.Finish(), row.written + "\n");
  }
}

TEST(JsonWriterTest, NestedValuesAreIndentedOrKeptOnOneLine) {
  JsonWriter json;
  json.BeginObject();
  json.Key("n");
  json.Number(-12);
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("list");
  json.BeginArray();
  json.BeginObject(JsonWriter::Layout::kOneLine);
  json.Key("a");
  json.Bool(true);
  json.Key("b");
  json.BeginArray();
  json.Number(1);
  json.Number(2);
  json.EndArray();
  json.EndObject();
  json.Bool(false);
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(json.Finish(),
            "{\n"
            "  \"n\": -12,\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\"a\": true, \"b\": [1, 2]},\n"
            "    false\n"
            "  ]\n"
            "}\n");
}

// ---- the strict reader the tests rely on -------------------------------------

TEST(JsonReaderTest, RefusesWhatNoStrictParserTakes) {
  struct Row {
    const char* label;
    std::string text;
  };
  for (const Row& row : std::vector<Row>{
           {"LoneLowSurrogateEscape", "\"\\udc80\""},
           {"LoneHighSurrogateEscape", "\"\\ud800x\""},
           {"HighSurrogateThenNoLow", "\"\\ud800\\u0041\""},
           {"RawLineBreak", "\"a\nb\""},
           {"ByteThatIsNotUtf8", "\"a\xff\""},
           {"EncodedSurrogate", "\"\xED\xB2\x80\""},
           {"OverlongSlash", "\"\xC0\xAF\""},
           {"TrailingComma", "[1,]"},
           {"DuplicateKey", "{\"a\": 1, \"a\": 2}"},
           {"TextAfterTheValue", "{} {}"},
           {"UnquotedKey", "{a: 1}"},
           {"LeadingZero", "012"},
           {"Unterminated", "\"abc"},
           {"Empty", ""},
       }) {
    EXPECT_FALSE(ParseJson(row.text)) << row.label;
  }
}

TEST(JsonReaderTest, ReadsValuesAndEscapes) {
  const std::optional<JsonValue> json = ParseJson(
      " {\"a\": [1, -2.5e1, true, null], \"s\": \"\\u00e9\\ud83d\\ude00\\n\\/\", \"o\": {}} ");
  ASSERT_TRUE(json);
  EXPECT_THAT(json->Keys(), ElementsAre("a", "s", "o"));
  EXPECT_EQ((*json)["a"].items.size(), 4u);
  EXPECT_EQ((*json)["a"][1].number, -25);
  EXPECT_TRUE((*json)["a"][2].boolean);
  EXPECT_EQ((*json)["a"][3].type, JsonValue::Type::kNull);
  EXPECT_EQ((*json)["s"].string, "\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ((*json)["o"].type, JsonValue::Type::kObject);
  EXPECT_THROW((*json)["missing"], std::out_of_range);
}

// ---- the survey's options ----------------------------------------------------

TEST(SurveyOptionsTest, SurveyTakesJsonOrListWhereverTheyStand) {
  struct Row {
    std::vector<std::string> args;
    bool json;
    std::optional<std::string> list;
    std::vector<std::string> folders;
  };
  for (const Row& row : std::vector<Row>{
           {{"survey", "a"}, false, std::nullopt, {"a"}},
           {{"survey", "a", "--json", "b"}, true, std::nullopt, {"a", "b"}},
           {{"survey", "--list", "foreign", "a"}, false, "foreign", {"a"}},
           {{"survey", "a", "--list=hidden-folders"}, false, "hidden-folders", {"a"}},
           {{"survey", "--", "--json"}, false, std::nullopt, {"--json"}},
       }) {
    const ParseResult result = ParseCommandLine(row.args);
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_TRUE(result.options->survey);
    EXPECT_EQ(result.options->survey_json, row.json);
    EXPECT_EQ(result.options->survey_list, row.list);
    EXPECT_EQ(result.options->folders, row.folders);
  }
  const ParseResult run = ParseCommandLine({"transform", "a"});
  ASSERT_TRUE(run.options);
  EXPECT_FALSE(run.options->survey);
}

TEST(SurveyOptionsTest, WrongOptionsAreRefusedWithTheReason) {
  struct Row {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Row& row : std::vector<Row>{
           {{"survey", "-y", "a"}, "survey takes only --json and --list"},
           {{"survey", "--dry-run", "a"}, "survey takes only --json and --list"},
           {{"survey", "-q", "a"}, "survey takes only --json and --list"},
           {{"survey", "--log-dir", "L", "a"}, "survey takes only --json and --list"},
           {{"transform", "--json", "a"}, "--json and --list are options of survey"},
           {{"restore", "--list", "lossy", "a"}, "--json and --list are options of survey"},
           {{"survey", "--json", "--list", "lossy", "a"}, "--json and --list exclude each other"},
           {{"survey", "--list", "everything", "a"}, "unknown KIND 'everything' (expected one of "},
           {{"survey", "--list"}, "--list needs a KIND"},
           {{"survey", "--json"}, "no FOLDER given"},
           {{"surveys", "a"}, "unknown command 'surveys' (expected transform, restore, undo or survey)"},
       }) {
    const ParseResult result = ParseCommandLine(row.args);
    EXPECT_FALSE(result.options) << row.error;
    EXPECT_THAT(result.error, ::testing::StartsWith(row.error));
  }
}

TEST(SurveyOptionsTest, HelpDescribesTheSurveyAndItsJsonFields) {
  const std::string help = UsageText();
  EXPECT_THAT(help, ::testing::HasSubstr("morwick-cli survey    [--json | --list KIND] FOLDER..."));
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    EXPECT_THAT(help,
                ::testing::HasSubstr(std::string(SurveyKindName(static_cast<SurveyKind>(i)))));
  }
  for (const char* field : {"\"folders\"", "\"folders_read\"", "\"files\"", "\"stopped\"",
                            "\"kinds\"", "\"count\"", "\"first\"", "\"transform_renames\"",
                            "\"unreadable_folders\"", "\"path\"", "\"reason\"", "\"path_hex\""}) {
    EXPECT_THAT(help, ::testing::HasSubstr(field));
  }
}

}  // namespace
}  // namespace morwick::cli
