/*
 * Checks the name scheme by running tables of names through both directions of the mapping, and
 * checks the record the reverse mapping leaves in a log. Each forward row goes through the
 * extension, the forward test and the forward mapping; where the row expects a way back, the name
 * just made, not a fresh literal, is fed to the reverse mapping. The reverse rows start from names
 * as a folder might hold them, including ones the forward mapping would not make. The log tests
 * write into a temporary folder and then search the text of its files.
 */
#include "transform/name_scheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "log/log_file.h"
#include "platform/testing/log_bytes.h"
#include "platform/testing/temp_folder.h"

namespace morwick {
namespace {

// One name through the forward direction. `transformed` is what the forward
// mapping gives; `restored` what the reverse mapping makes of that, for the
// names that pass the forward test.
struct ForwardRow {
  const char* label;
  std::u16string name;
  // Holds the leading dot, as FileExtension returns it; empty where no dot counts as the start of
  // an extension.
  std::u16string extension;
  bool passes;
  std::u16string transformed;
  // Not always equal to `name`, because the mapping can lose information. Rows that fail the
  // forward test hold nullopt, which skips the way back.
  std::optional<std::u16string> restored;
};

// GoogleTest finds this overload through the namespace of ForwardRow, so it has to stay beside the
// type; a failing row is then shown by its label instead of as raw bytes.
void PrintTo(const ForwardRow& row, std::ostream* out) { *out << row.label; }

class ForwardTest : public ::testing::TestWithParam<ForwardRow> {};

TEST_P(ForwardTest, ExtensionTestMappingAndWayBack) {
  const ForwardRow& row = GetParam();
  EXPECT_EQ(FileExtension(row.name), row.extension);
  EXPECT_EQ(PassesForwardTest(row.name), row.passes);
  // A row that fails the forward test expects its own name here, since the mapping copies such a
  // name unchanged.
  const std::u16string transformed = GfCorvaneServerChangeFileExt(row.name);
  EXPECT_EQ(transformed, row.transformed);
  if (row.restored) {
    // The marker now ends the name, so a second forward run would leave it alone rather than add
    // another marker.
    EXPECT_FALSE(PassesForwardTest(transformed));
    EXPECT_TRUE(PassesReverseTest(transformed));
    EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(transformed), *row.restored);
  }
}

// Two rows do not come back as they went. "x.cv++y" becomes "x^cv++ycv++", and the way back
// removes the first marker after the caret, not the added one, giving "x.ycv++". "a.b^c" becomes
// "a^b^ccv++", which is split at the last caret into "a^b.c". The literal with a surrogate pair
// before "cv++" is written in two pieces because "c" is a hex digit and would be read as part of
// the \x escape.
const ForwardRow kForwardRows[] = {
    {"PlainName", u"report.docx", u".docx", true, u"report^docxcv++", u"report.docx"},
    {"SeveralDots", u"a.tar.gz", u".gz", true, u"a.tar^gzcv++", u"a.tar.gz"},
    {"NonLatinStem", u"보고서.hwp", u".hwp", true, u"보고서^hwpcv++", u"보고서.hwp"},
    {"NoExtension", u"README", u"", false, u"README", std::nullopt},
    {"OnlyAnExtension", u".htaccess", u".htaccess", true, u"^htaccesscv++", u".htaccess"},
    {"EndsWithADot", u"abc.", u".", true, u"abc^cv++", u"abc."},
    {"EndsWithTheMarker", u"photo.cv++", u".cv++", false, u"photo.cv++", std::nullopt},
    {"ExtensionEndsWithTheMarker", u"x.jpgcv++", u".jpgcv++", false, u"x.jpgcv++", std::nullopt},
    {"AlreadyTransformed", u"report^docxcv++", u"", false, u"report^docxcv++", std::nullopt},
    {"AlreadyTransformedStemWithDot", u"a.tar^gzcv++", u".tar^gzcv++", false, u"a.tar^gzcv++",
     std::nullopt},
    {"CaretInTheStem", u"a^b.txt", u".txt", true, u"a^b^txtcv++", u"a^b.txt"},
    {"MarkerInTheStem", u"cv++.txt", u".txt", true, u"cv++^txtcv++", u"cv++.txt"},
    {"ShorterThanFour", u"a.b", u".b", true, u"a^bcv++", u"a.b"},
    {"ShorterThanFourNoDot", u"ab", u"", false, u"ab", std::nullopt},
    {"UpperCaseMarker", u"photo.CV++", u".CV++", true, u"photo^CV++cv++", u"photo.CV++"},
    {"PathDelimiterAfterTheDot", u"a.b\\c", u"", false, u"a.b\\c", std::nullopt},
    {"CaretInTheExtension", u"a.b^c", u".b^c", true, u"a^b^ccv++", u"a^b.c"},
    {"MarkerInsideTheExtension", u"x.cv++y", u".cv++y", true, u"x^cv++ycv++", u"x.ycv++"},
    // Beyond the server's own examples.
    {"Empty", u"", u"", false, u"", std::nullopt},
    {"DriveDelimiterAfterTheDot", u"a.b:c", u"", false, u"a.b:c", std::nullopt},
    {"DotAfterTheDriveDelimiter", u"c:a.b", u".b", true, u"c:a^bcv++", u"c:a.b"},
    {"SlashIsAnOrdinaryCharacter", u"a.b/c", u".b/c", true, u"a^b/ccv++", u"a.b/c"},
    {"ExactlyTheMarker", u"cv++", u"", false, u"cv++", std::nullopt},
    {"DotAndMarkerOnly", u".cv++", u".cv++", false, u".cv++", std::nullopt},
    {"ByteEscapeInTheStem", u"caf\xDCE9.txt", u".txt", true, u"caf\xDCE9^txtcv++",
     u"caf\xDCE9.txt"},
    {"SurrogatePairInTheStem", u"\xD83D\xDE00.txt", u".txt", true, u"\xD83D\xDE00^txtcv++",
     u"\xD83D\xDE00.txt"},
    {"SurrogatePairInTheExtension", u"a.\xD83D\xDE00", u".\xD83D\xDE00", true,
     u"a^\xD83D\xDE00"
     u"cv++",
     u"a.\xD83D\xDE00"},
    // Four code units, but three characters to a reader: the test counts units.
    {"SurrogatePairMakesFourUnits", u"\xD83D\xDE00.b", u".b", true, u"\xD83D\xDE00^bcv++",
     u"\xD83D\xDE00.b"},
    {"SurrogatePairBeforeTheMarker", u"\xD83D\xDE00.cv++", u".cv++", false, u"\xD83D\xDE00.cv++",
     std::nullopt},
};

// The labels become part of the test names, so a new row needs one that is unique in its table and
// made of letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Rows, ForwardTest, ::testing::ValuesIn(kForwardRows),
                         [](const auto& info) { return std::string(info.param.label); });

struct ReverseRow {
  const char* label;
  std::u16string name;
  bool passes;
  // Equal to `name` in the rows that fail the reverse test.
  std::u16string restored;
};

void PrintTo(const ReverseRow& row, std::ostream* out) { *out << row.label; }

class ReverseTest : public ::testing::TestWithParam<ReverseRow> {};

TEST_P(ReverseTest, TestAndMapping) {
  const ReverseRow& row = GetParam();
  EXPECT_EQ(PassesReverseTest(row.name), row.passes);
  EXPECT_EQ(RestoredFileName(row.name), row.restored);
  // With no log given, the logging variant must agree with the pure function on each row, mapped
  // or not.
  EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(row.name), row.restored);
}

// The split is at the last caret, and only the part after it is searched for a marker. "memocv++^"
// has nothing after its caret, so its marker stays and the result is "memocv++.". "note^cv++.txt"
// loses the marker but keeps the dot behind it, next to the one that replaces the caret:
// "note..txt".
const ReverseRow kReverseRows[] = {
    {"Transformed", u"report^docxcv++", true, u"report.docx"},
    {"TransformedStemWithDot", u"a.tar^gzcv++", true, u"a.tar.gz"},
    {"CaretFirst", u"^txtcv++", true, u".txt"},
    {"NothingBetweenCaretAndMarker", u"abc^cv++", true, u"abc."},
    {"CaretLast", u"memocv++^", true, u"memocv++."},
    {"MarkerNotAtTheEnd", u"a^cv++b", true, u"a.b"},
    {"PlainExtensionAfterTheMarker", u"report^docxcv++.bak", true, u"report.docx.bak"},
    {"MarkerOnlyBeforeTheLastCaret", u"xcv++^doc", true, u"xcv++.doc"},
    {"NeverTransformedHoldsBoth", u"note^cv++.txt", true, u"note..txt"},
    {"MarkerTwiceAfterTheCaret", u"x^cv++ycv++", true, u"x.ycv++"},
    {"UpperCaseExtensionLowerCaseMarker", u"photo^CV++cv++", true, u"photo.CV++"},
    {"UpperCaseMarkerOnly", u"photo^DOCCV++", false, u"photo^DOCCV++"},
    {"NoMarker", u"a^b.txt", false, u"a^b.txt"},
    {"NoCaret", u"cv++", false, u"cv++"},
    {"Empty", u"", false, u""},
    // Beyond the server's own examples.
    {"SplitsAtTheLastCaret", u"a^b^ccv++", true, u"a^b.c"},
    {"SurrogatePairInTheStem", u"\xD83D\xDE00^txtcv++", true, u"\xD83D\xDE00.txt"},
    {"SurrogatePairInTheExtension",
     u"a^\xD83D\xDE00"
     u"cv++",
     true, u"a.\xD83D\xDE00"},
    {"MarkerSplitByAnotherCharacter", u"a^cv+x+", false, u"a^cv+x+"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReverseTest, ::testing::ValuesIn(kReverseRows),
                         [](const auto& info) { return std::string(info.param.label); });

// The restore run's mapping writes one record per mapped name to the log it
// is given, and none for a name it leaves alone.
class ReverseMappingLogTest : public ::testing::Test {
 protected:
  // Only the folder is set; the other fields keep their defaults, so a test that depends on the
  // time or the process would have to set them itself.
  TLogFile::Environment Environment() const {
    TLogFile::Environment environment;
    environment.log_folder = folder_.Text();
    return environment;
  }

  // Every log file's text in the folder, one after the other.
  std::string LogText() const {
    std::string text;
    for (const std::string& name : folder_.Names()) text += folder_.ReadFile(name);
    return text;
  }

  // GoogleTest builds a new fixture for each test, so the files searched are those of that test
  // alone.
  testing::TempFolder folder_;
};

TEST_F(ReverseMappingLogTest, RecordsEachMappedName) {
  {
    // The inner block destroys the log before the folder is read.
    TLogFile log(lgInfomation, u"", Environment());
    EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(u"report^docxcv++", &log), u"report.docx");
    EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(u"보고서^hwpcv++", &log), u"보고서.hwp");
  }
  const std::string text = LogText();
  // The brackets must match the mapping's format string character for character, the opening brace
  // included.
  EXPECT_NE(text.find("[report^docxcv++] > {report.docx]"), std::string::npos) << text;
  // The Hangul name is looked up through LogBytes, while the ASCII record above is searched for as
  // it stands.
  EXPECT_NE(text.find(testing::LogBytes("[보고서^hwpcv++] > {보고서.hwp]")), std::string::npos)
      << text;
}

TEST_F(ReverseMappingLogTest, WritesNothingForANameItLeavesAlone) {
  {
    TLogFile log(lgInfomation, u"", Environment());
    // Has a caret but no marker, so it fails the reverse test; the empty name below has neither.
    EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(u"a^b.txt", &log), u"a^b.txt");
    EXPECT_EQ(GfReverseCorvaneServerChangeFileExt(u"", &log), u"");
  }
  // This is the fixed text between the two names of a record, so it would reveal a record of
  // whatever name. The check also holds when the folder has no log file at all.
  EXPECT_EQ(LogText().find("] > {"), std::string::npos);
}

}  // namespace
}  // namespace morwick
