// The survey's reports in-process: the text and JSON reports, the --list
// lines of failing moves, the counts shown before a run, the JSON writer,
// the survey's options; and the strict JSON reader the tests check the
// reports with. The survey itself is tested in transform/survey_test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/survey.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/json_reader.h"
#include "transform/folder_list.h"

namespace morwick::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::JsonValue;
using testing::ParseJson;

constexpr SurveyKind kTransform = SurveyKind::kTransform;
constexpr SurveyKind kLossy = SurveyKind::kLossy;
constexpr SurveyKind kTransformed = SurveyKind::kTransformed;
constexpr SurveyKind kForeign = SurveyKind::kForeign;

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
  report.unreadable.push_back(UnreadableFolder{u"/s/locked", FolderTrouble::kNotRead, false});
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
            "transform-fails          0  files whose transform would fail\n"
            "restore-fails            0  files whose restore would fail\n"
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
                                        "hidden-files", "hidden-folders", "unreadable",
                                        "transform-fails", "restore-fails"));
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

// A report whose runs would fail some moves: each fails kind names the
// reasons, and each of its first paths the new name and the reason.
SurveyReport FailingReport() {
  SurveyReport report;
  report.folders = 1;
  report.folders_read = 1;
  report.kinds[static_cast<std::size_t>(kTransform)] = {3, {u"/s/a.txt", u"/s/b.txt", u"/s/c.txt"}};
  report.kinds[static_cast<std::size_t>(kLossy)] = {1, {u"/s/d.b^c"}};
  report.kinds[static_cast<std::size_t>(kTransformed)] = {1, {u"/s/e^txtcv++"}};
  report.kinds[static_cast<std::size_t>(SurveyKind::kTransformFails)] = {
      2, {u"/s/a.txt", u"/s/b.txt"}};
  report.kinds[static_cast<std::size_t>(SurveyKind::kRestoreFails)] = {1, {u"/s/e^txtcv++"}};
  SurveyReport::RunCounts& transform = report.runs[0];
  transform.renames = 4;
  transform.doubtful = 1;
  transform.fail_reasons[static_cast<std::size_t>(MoveTrouble::kTargetExists)] = 1;
  transform.fail_reasons[static_cast<std::size_t>(MoveTrouble::kNameTooLong)] = 1;
  transform.first_fails = {{u"/s/a.txt", u"a^txtcv++", MoveTrouble::kTargetExists},
                           {u"/s/b.txt", u"b^txtcv++", MoveTrouble::kNameTooLong}};
  SurveyReport::RunCounts& restore = report.runs[1];
  restore.renames = 1;
  restore.fail_reasons[static_cast<std::size_t>(MoveTrouble::kDenied)] = 1;
  restore.first_fails = {{u"/s/e^txtcv++", u"e.txt", MoveTrouble::kDenied}};
  return report;
}

TEST(SurveyTextTest, FailingMovesAreCountedByReasonAndShownWithTheirNewNames) {
  const std::string text = SurveyText(FailingReport());
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "transform-fails          2  files whose transform would fail (new name "
                        "taken 1, new name too long 1)\n"
                        "  /s/a.txt -> a^txtcv++ (the new name is taken)\n"
                        "  /s/b.txt -> b^txtcv++ (the new name is longer than the system "
                        "allows)\n"
                        "restore-fails            1  files whose restore would fail (folder not "
                        "writable 1)\n"
                        "  /s/e^txtcv++ -> e.txt (the folder cannot be written)\n"
                        "total: 5 files"));
}

TEST(SurveyJsonTest, FailingMovesCarryTheirReasonsAndNewNames) {
  const std::string text = SurveyJson(FailingReport());
  std::string error;
  const std::optional<JsonValue> json = ParseJson(text, &error);
  ASSERT_TRUE(json) << error << "\n" << text;
  const JsonValue& fails = (*json)["kinds"]["transform-fails"];
  EXPECT_THAT(fails.Keys(), ElementsAre("count", "reasons", "first"));
  EXPECT_EQ(fails["count"].number, 2);
  EXPECT_THAT(fails["reasons"].Keys(),
              ElementsAre("taken", "too-long", "not-writable", "in-use", "other"));
  EXPECT_EQ(fails["reasons"]["taken"].number, 1);
  EXPECT_EQ(fails["reasons"]["too-long"].number, 1);
  EXPECT_EQ(fails["reasons"]["in-use"].number, 0);
  ASSERT_EQ(fails["first"].items.size(), 2u);
  EXPECT_EQ(fails["first"][0]["path"].string, "/s/a.txt");
  EXPECT_EQ(fails["first"][0]["new_name"].string, "a^txtcv++");
  EXPECT_EQ(fails["first"][0]["reason"].string, "taken");
  EXPECT_EQ(fails["first"][1]["reason"].string, "too-long");
  const JsonValue& restore = (*json)["kinds"]["restore-fails"];
  EXPECT_EQ(restore["reasons"]["not-writable"].number, 1);
  EXPECT_EQ(restore["first"][0]["new_name"].string, "e.txt");
  EXPECT_FALSE((*json)["kinds"]["transform"].Has("reasons"));
}

// --list of a fails kind: the path, a tab, the reason's key.
TEST(SurveyListTest, AFailingMoveIsItsPathAndItsReasonsKey) {
  struct Row {
    MoveTrouble reason;
    std::string key;
  };
  for (const Row& row : std::vector<Row>{{MoveTrouble::kTargetExists, "taken"},
                                         {MoveTrouble::kNameTooLong, "too-long"},
                                         {MoveTrouble::kDenied, "not-writable"},
                                         {MoveTrouble::kInUse, "in-use"},
                                         {MoveTrouble::kOther, "other"},
                                         {MoveTrouble::kInvalidName, "other"}}) {
    EXPECT_EQ(FailingMoveLine({u"/s/메모.txt", u"메모^txtcv++", row.reason}),
              "/s/메모.txt\t" + row.key);
  }
}

// What a transform and a restore say before they ask: their own counts.
TEST(BeforeRunTextTest, EachDirectionCountsItsOwnRenamesAndFailures) {
  const SurveyReport report = FailingReport();
  EXPECT_EQ(BeforeRunText(report, RunDirection::kTransform),
            "the transform will rename 4 of 5 files in 1 folder; 1 of them lossy (a restore "
            "gives another name)\n"
            "2 will fail: new name taken 1, new name too long 1\n");
  EXPECT_EQ(BeforeRunText(report, RunDirection::kRestore),
            "the restore will rename 1 of 5 files in 1 folder; 0 of them made by no transform\n"
            "1 will fail: folder not writable 1\n");
  SurveyReport clean;
  clean.folders = 2;
  clean.unreadable.push_back({u"/x", FolderTrouble::kNotRead, false});
  EXPECT_EQ(BeforeRunText(clean, RunDirection::kTransform),
            "the transform will rename 0 of 0 files in 2 folders; 0 of them lossy (a restore "
            "gives another name)\n"
            "no move will fail\n"
            "1 folder cannot be read\n");
}

// The text report in Korean keeps the kind names, the counts and the
// paths, and says the rest in Korean.
TEST(SurveyTextTest, InKoreanTheWordsChangeAndTheNamesAndCountsStay) {
  SetLanguage(Language::kKorean);
  const std::string text = SurveyText(FailingReport());
  const std::string before = BeforeRunText(FailingReport(), RunDirection::kTransform);
  SetLanguage(Language::kEnglish);
  EXPECT_THAT(text, ::testing::HasSubstr("transform-fails          2  변형이 실패할 파일 (새 이름 "
                                         "있음 1, 새 이름 너무 김 1)\n"
                                         "  /s/a.txt -> a^txtcv++ (새 이름이 이미 있습니다)\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("합계: 폴더 1개, 파일 5개"));
  EXPECT_THAT(before, ::testing::StartsWith(
                          "변형: 폴더 1개의 파일 5개 중 4개의 이름을 바꿉니다. 그중 1개는"));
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
           {{"surveys", "a"},
            "unknown command 'surveys' (expected transform, restore, undo or survey)"},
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
  for (const char* field :
       {"\"folders\"", "\"folders_read\"", "\"files\"", "\"stopped\"", "\"kinds\"", "\"count\"",
        "\"first\"", "\"transform_renames\"", "\"unreadable_folders\"", "\"path\"", "\"reason\"",
        "\"path_hex\"", "\"reasons\"", "\"new_name\"", "\"taken\"", "\"too-long\"",
        "\"not-writable\"", "\"in-use\"", "\"other\""}) {
    EXPECT_THAT(help, ::testing::HasSubstr(field));
  }
}

}  // namespace
}  // namespace morwick::cli
