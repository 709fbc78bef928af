// TLogFile's records: the three line layouts byte for byte, the level filter,
// the exception records of formats that do not fit, failures while writing,
// and records from several threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "log/log_test_support.h"
#include "log/testing/log_records.h"
#include "platform/text.h"

namespace morwick::logtest {
namespace {

namespace fs = std::filesystem;

// The time the fixture's clock gives until a test sets it, in the form a record begins with.
// Expected files in these tests are put together from DefaultHeader() and this stamp and compared
// with the whole day file, so an extra header, a lost line end or a stray record fails a test as
// surely as a wrong word.
const std::string kStamp = "[14:03:27 512]";

// A sender for the Write overloads that take an object instead of a name. What ClassName() gives
// goes into the function name field and, when a format fails, into the text of the exception
// record.
class TForm1 : public TObject {
 public:
  std::u16string ClassName() const override { return u"TForm1"; }
};

// ---- Layouts ----------------------------------------------------------------

struct LayoutCase {
  // Becomes part of the test's name, so it must be unique within its suite and hold only letters,
  // digits and underscores, or GoogleTest refuses it.
  const char* name;
  // The call under test, held as a function so that one test body can serve each overload of Write
  // and WriteMsg.
  std::function<void(TLogFile&)> write;
  std::string record;                // what follows the header block, in UTF-8 (see LogBytes)
  const char* posix_only = nullptr;  // why the row cannot hold on Windows
};

// GoogleTest finds this by argument lookup and prints the row's name in its output; without it the
// struct would be shown as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Joins the folder fixture with a parameter. The suites below share its one test and differ in
// their rows and their name prefix.
class LayoutTest : public LogFolderTest, public testing::WithParamInterface<LayoutCase> {};

// The file is read while the log object still lives, so a row passes only if the record has
// reached the file by the time the call returns, without help from the destructor.
TEST_P(LayoutTest, WritesTheRecordByteForByte) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so a skipped row makes no log object.
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
#endif
  // The empty suffix gives the bare date as the file name. The threshold lets errors and
  // information through; a row that writes at lgDebug can only show an exception record.
  TLogFile log(lgInfomation, u"", Env());
  GetParam().write(log);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader() + LogBytes(GetParam().record));
}

// Five units longer than the field of twenty, so the cut falls after T.
const std::u16string k25 = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
// Also 25 UTF-16 units, but three bytes each in UTF-8. A field measured in bytes would end after
// six syllables; the expected one keeps twenty, up to 버.
const std::u16string k25Korean = u"가나다라마바사아자차카타파하거너더러머버서어저처커";

// The field is exactly twenty UTF-16 units, whatever the text takes in bytes or on screen. TForm1
// has 6 units and gets 14 blanks, 처리결과 has 4 and gets 16, and one character outside the basic
// plane has 2 and gets 18. With 19 letters before such a character the cut falls between its two
// halves; the half left in the field cannot be encoded and comes out as U+FFFD, the bytes EF BF
// BD.
INSTANTIATE_TEST_SUITE_P(
    FunctionNameField, LayoutTest,
    testing::Values(
        LayoutCase{"ErrorMark", [](TLogFile& l) { l.Write(u"TForm1", u"some text", lgError); },
                   kStamp + "E:TForm1              :some text\r\n"},
        LayoutCase{"InformationMark",
                   [](TLogFile& l) { l.Write(u"TForm1", u"some text", lgInfomation); },
                   kStamp + "I:TForm1              :some text\r\n"},
        LayoutCase{"BlankMarkForNone",
                   [](TLogFile& l) { l.Write(u"TForm1", u"some text", lgNone); },
                   kStamp + " :TForm1              :some text\r\n"},
        LayoutCase{"EmptyNameGivesTwentyBlanks", [](TLogFile& l) { l.Write(u"", u"x", lgError); },
                   kStamp + "E:                    :x\r\n"},
        LayoutCase{"LongNameCutAfterTwenty", [](TLogFile& l) { l.Write(k25, u"x", lgError); },
                   kStamp + "E:ABCDEFGHIJKLMNOPQRST:x\r\n"},
        LayoutCase{"KoreanNamePaddedByCodeUnits",
                   [](TLogFile& l) { l.Write(u"처리결과", u"x", lgError); },
                   kStamp + "E:처리결과                :x\r\n"},
        LayoutCase{"KoreanNameCutByCodeUnits",
                   [](TLogFile& l) { l.Write(k25Korean, u"x", lgError); },
                   kStamp + "E:가나다라마바사아자차카타파하거너더러머버:x\r\n"},
        LayoutCase{"NameOutsideTheBasicPlaneTakesTwoUnits",
                   [](TLogFile& l) { l.Write(u"\U0001F600", u"x", lgError); },
                   kStamp + "E:\U0001F600                  :x\r\n"},
        LayoutCase{
            "PairCutAfterTwentyUnitsLeavesAReplacement",
            [](TLogFile& l) { l.Write(std::u16string(19, u'A') + u"\U0001F600", u"x", lgError); },
            kStamp + "E:" + std::string(19, 'A') + "\xEF\xBF\xBD:x\r\n"},
        LayoutCase{"SenderGivesItsClassName",
                   [](TLogFile& l) { l.Write(TForm1(), u"some text", lgInfomation); },
                   kStamp + "I:TForm1              :some text\r\n"},
        LayoutCase{
            "FormattedWithFunctionName",
            [](TLogFile& l) {
              // The braced argument list picks the formatting overload. The same text without a
              // list would be written with its percent signs, as PlainMessageIsNotAFormat shows.
              l.Write(u"Button1Click", u"[%s] >> [%s]", {u"a.txt", u"a^txtcv++"}, lgInfomation);
            },
            kStamp + "I:Button1Click        :[a.txt] >> [a^txtcv++]\r\n"},
        LayoutCase{"FormattedWithSender",
                   [](TLogFile& l) { l.Write(TForm1(), u"%d건 변형처리", {3}, lgInfomation); },
                   kStamp + "I:TForm1              :3건 변형처리\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a function name the message follows the level mark and colon directly. A message line
// has no mark or colon at all, just a blank, the tag, a blank and the text. Formatting happens
// once and only when arguments are given: an argument "%d" stays as it is. Line breaks inside a
// message pass through unchanged, so the second physical line carries no stamp and a reader must
// join it to the record above.
INSTANTIATE_TEST_SUITE_P(
    OtherLayouts, LayoutTest,
    testing::Values(LayoutCase{"WithoutFunctionName",
                               [](TLogFile& l) { l.Write(u"some text", lgError); },
                               kStamp + "E:some text\r\n"},
                    LayoutCase{"MessageLine", [](TLogFile& l) { l.WriteMsg(u"tag", u"some text"); },
                               kStamp + " tag some text\r\n"},
                    LayoutCase{"FormattedMessageLine",
                               [](TLogFile& l) {
                                 // Only the second text is a format; the tag is written as given.
                                 l.WriteMsg(u"RECV", u"%s=%d", {u"count", 7});
                               },
                               kStamp + " RECV count=7\r\n"},
                    LayoutCase{"PlainMessageIsNotAFormat",
                               [](TLogFile& l) { l.Write(u"F", u"100%d", lgError); },
                               kStamp + "E:F                   :100%d\r\n"},
                    LayoutCase{"PlainMessageLineIsNotAFormat",
                               [](TLogFile& l) { l.WriteMsg(u"t", u"50%"); },
                               kStamp + " t 50%\r\n"},
                    LayoutCase{"ArgumentIsNotReinterpreted",
                               [](TLogFile& l) { l.Write(u"F", u"%s", {u"%d"}, lgError); },
                               kStamp + "E:F                   :%d\r\n"},
                    LayoutCase{"LineBreakGivesTwoPhysicalLines",
                               [](TLogFile& l) { l.Write(u"F", u"first\r\nsecond", lgError); },
                               kStamp + "E:F                   :first\r\nsecond\r\n"},
                    LayoutCase{"LoneLineFeedWrittenUnchanged",
                               [](TLogFile& l) { l.Write(u"first\nsecond", lgError); },
                               kStamp + "E:first\nsecond\r\n"},
                    // A file name byte that is not UTF-8 (held as an escape) is written
                    // back as the byte itself.
                    LayoutCase{"EscapedFileNameByteRestored",
                               [](TLogFile& l) { l.Write(u"F", u"bad\xDCFFname", lgError); },
                               kStamp + "E:F                   :bad\xFFname\r\n",
                               "Windows names are UTF-16 and hold no escaped byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// Formats of "%s" and "%%" alone, as the runs give them, next to the ones
// that need the whole formatter.
INSTANTIATE_TEST_SUITE_P(
    TextFormats, LayoutTest,
    testing::Values(
        LayoutCase{"UpperCaseDirective",
                   [](TLogFile& l) { l.Write(u"F", u"<%S>", {u"a"}, lgError); },
                   kStamp + "E:F                   :<a>\r\n"},
        LayoutCase{"PercentSign",
                   [](TLogFile& l) {
                     // Reads as "%s", "%%", "%s". The middle one takes no argument, so "!" goes to
                     // the last directive and the result is "50%!".
                     l.Write(u"F", u"%s%%%s", {u"50", u"!"}, lgError);
                   },
                   kStamp + "E:F                   :50%!\r\n"},
        LayoutCase{"ArgumentsBeyondTheDirectivesIgnored",
                   [](TLogFile& l) {
                     // The one directive takes "a"; the number 3 is never matched against a
                     // directive, so its type raises no error.
                     l.Write(u"F", u"[%s]", {u"a", u"b", 3}, lgError);
                   },
                   kStamp + "E:F                   :[a]\r\n"},
        LayoutCase{"NoDirectiveAtAll",
                   [](TLogFile& l) { l.Write(u"F", u"plain", {u"a"}, lgError); },
                   kStamp + "E:F                   :plain\r\n"},
        LayoutCase{"WidthPadsTheText",
                   [](TLogFile& l) { l.Write(u"F", u"[%5s]", {u"ab"}, lgError); },
                   kStamp + "E:F                   :[   ab]\r\n"},
        LayoutCase{"TrailingPercentIsAnExceptionRecord",
                   [](TLogFile& l) { l.Write(u"A", u"50%", {u"x"}, lgInfomation); },
                   kStamp + "E:TLogFile            :Write(A,50%):Format '%' invalid: the text "
                            "ends inside the directive\r\n"},
        LayoutCase{"SecondArgumentOfTheWrongType",
                   [](TLogFile& l) {
                     // The first directive fits and the second does not. Nothing of the half-made
                     // message is written: the exception record replaces it, marked E though the
                     // call asked for information, and quotes the format rather than the
                     // arguments.
                     l.Write(u"A", u"[%s] >> [%s]", {u"x", 2}, lgInfomation);
                   },
                   kStamp + "E:TLogFile            :Write(A,[%s] >> [%s]):Format '%s' invalid or "
                            "incompatible with argument\r\n"},
        LayoutCase{"MessageLineWithTextFormat",
                   [](TLogFile& l) { l.WriteMsg(u"tag", u"[%s]%%", {u"x"}); },
                   kStamp + " tag [x]%\r\n"},
        LayoutCase{"BorrowedArguments",
                   [](TLogFile& l) {
                     // Named locals, so that both texts outlive the Write call that gets borrowed
                     // arguments made from them.
                     const std::u16string from = u"/d/가.txt", to = u"/d/가^txtcv++";
                     l.Write(u"SUCC", u"[%s] >> [%s]",
                             {FormatArg::Borrowed(from), FormatArg::Borrowed(to)}, lgInfomation);
                   },
                   kStamp + "I:SUCC                :[/d/가.txt] >> [/d/가^txtcv++]\r\n"},
        LayoutCase{"BorrowedArgumentThroughTheWholeFormatter",
                   [](TLogFile& l) {
                     const std::u16string text = u"abc";
                     // The precision applies before the width: "abc" is cut to "ab", then padded
                     // to five, with the blanks on the right because of the minus sign.
                     l.Write(u"F", u"[%-5.2s]", {FormatArg::Borrowed(text)}, lgError);
                   },
                   kStamp + "E:F                   :[ab   ]\r\n"},
        LayoutCase{"BorrowedArgumentOfTheWrongType",
                   [](TLogFile& l) {
                     const std::u16string text = u"x";
                     // A borrowed text is still a text to the formatter, so "%d" refuses it with
                     // the same message as for an ordinary text argument.
                     l.Write(u"A", u"[%d]", {FormatArg::Borrowed(text)}, lgInfomation);
                   },
                   kStamp + "E:TLogFile            :Write(A,[%d]):Format '%d' invalid or "
                            "incompatible with argument\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stamp's numbers follow "%.2d" and "%.3d" whatever the clock says: a
// sign, and zero padding to at least two (three) digits.
TEST_F(LogFolderTest, StampOfAReadingOutsideTheClocksRangeFollowsItsFormat) {
  TLogFile log(lgInfomation, u"", Env());
  // Opens the file while the clock still gives the usual time, so the header block is the default
  // one and only the second record has the odd stamp.
  log.Write(u"first", lgError);
  // The date stays the same, so the record goes to the same file. Precision counts digits and not
  // the sign, so -5 becomes "-05" and 7 becomes "07"; 100 and 1234 are longer than their minimum
  // and are not cut.
  clock_.Set(At(2017, 11, 13, 100, -5, 7, 1234));
  log.Write(u"second", lgError);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kStamp + "E:first\r\n[100:-05:07 1234]E:second\r\n");
}

// ---- Level filter -------------------------------------------------------------

struct FilterCase {
  const char* name;
  TLogLevel threshold;
  // One character for each level that passes, in the order in which the test writes the levels:
  // blank, E, I, D.
  std::string passing_marks;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTest : public LogFolderTest, public testing::WithParamInterface<FilterCase> {};

// Message lines carry no level, so they are expected even at lgNone, where only the blank-marked
// records pass besides them.
TEST_P(FilterTest, WritesLevelsUpToTheThresholdAndEveryMessageLine) {
  TLogFile log(GetParam().threshold, u"", Env());
  // Each level is written in both layouts, since a filter could hold in one overload and not in
  // the other.
  for (TLogLevel level : {lgNone, lgError, lgInfomation, lgDebug}) {
    log.Write(u"F", u"field", level);
    log.Write(u"plain", level);
  }
  log.WriteMsg(u"tag", u"message");
  log.WriteMsg(u"tag", u"%s", {u"formatted"});

  std::string expected = DefaultHeader();
  // Rebuilds the file from the marks. For " E" that is four lines: blank with field, blank plain,
  // E with field, E plain. The order must match the writing loop above.
  for (char mark : GetParam().passing_marks) {
    expected += kStamp + mark + ":F                   :field\r\n";
    expected += kStamp + mark + ":plain\r\n";
  }
  expected += kStamp + " tag message\r\n" + kStamp + " tag formatted\r\n";
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), expected);
}

// The levels are nested: each higher threshold adds one mark and loses none.
INSTANTIATE_TEST_SUITE_P(Thresholds, FilterTest,
                         testing::Values(FilterCase{"None", lgNone, " "},
                                         FilterCase{"Error", lgError, " E"},
                                         FilterCase{"Infomation", lgInfomation, " EI"},
                                         FilterCase{"Debug", lgDebug, " EID"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The day file is opened only when a record needs it. Neither the constructor nor a filtered
// record may leave a file with nothing but a header.
TEST_F(LogFolderTest, FilteredRecordsOpenNoFile) {
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"F", u"debug", lgDebug);
  log.Write(u"debug", lgDebug);
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(LogFolderTest, NewThresholdAppliesFromTheNextRecord) {
  TLogFile log(lgInfomation, u"", Env());
  log.Write(u"dropped", lgDebug);
  // The change affects only later calls: the debug record dropped before it does not come back.
  log.SetLogLevel(lgDebug);
  EXPECT_EQ(log.LogLevel(), lgDebug);
  log.Write(u"kept", lgDebug);
  log.SetLogLevel(lgError);
  log.Write(u"dropped", lgInfomation);
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader() + kStamp + "D:kept\r\n");
}

// ---- Exception records --------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    ExceptionRecords, LayoutTest,
    testing::Values(
        LayoutCase{
            "TextForDecimal", [](TLogFile& l) { l.Write(u"A", u"%d", {u"text"}, lgInfomation); },
            kStamp + "E:TLogFile            :Write(A,%d):Format '%d' invalid or incompatible "
                     "with argument\r\n"},
        LayoutCase{"SenderNamesTheClassTwice",
                   [](TLogFile& l) { l.Write(TForm1(), u"%s files", {5}, lgInfomation); },
                   kStamp + "E:TLogFile            :Write(TForm1,%s files):Format '%s' invalid or "
                            "incompatible with argument\r\n"},
        LayoutCase{"MissingArgument",
                   [](TLogFile& l) { l.Write(u"A", u"[%s] >> [%s]", {u"x"}, lgInfomation); },
                   kStamp + "E:TLogFile            :Write(A,[%s] >> [%s]):No argument for format "
                            "'%s'\r\n"},
        LayoutCase{
            "EvenForAFilteredLevel", [](TLogFile& l) { l.Write(u"A", u"%d", {u"text"}, lgDebug); },
            kStamp + "E:TLogFile            :Write(A,%d):Format '%d' invalid or incompatible "
                     "with argument\r\n"},
        LayoutCase{"MessageLineWithBadFormat",
                   [](TLogFile& l) { l.WriteMsg(u"tag", u"%d", {u"text"}); },
                   kStamp + "E:TLogFile            :WriteMsg(%d):Format '%d' invalid or "
                            "incompatible with argument\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception record has the level lgError, so the threshold lgNone filters it like any other
// error. The test also fixes an order that differs between the two methods: Write formats before
// it opens the file, WriteMsg opens the file first.
TEST_F(LogFolderTest, ExceptionRecordsAreDroppedAtThresholdNone) {
  TLogFile log(lgNone, u"", Env());
  // The record's own level would pass this threshold, so it is the failed format alone that keeps
  // the folder empty.
  log.Write(u"A", u"%d", {u"text"}, lgNone);
  EXPECT_TRUE(fs::is_empty(root_));  // the format fails before any opening
  log.WriteMsg(u"tag", u"%d", {u"text"});
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader());  // opened, then failed
  // The failed call leaves the log usable, and the line is added under the same header block with
  // no second one.
  log.WriteMsg(u"tag", u"fine");
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), DefaultHeader() + kStamp + " tag fine\r\n");
}

TEST_F(LogFolderTest, FailedMessageLineBecomesAnExceptionRecord) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  // The writer factory must be in the environment before the log is constructed from it.
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  log.WriteMsg(u"tag", u"first");
  // Set only after the first line, so that the opening and the header block succeed. One failure
  // is enough to lose the message line, while the exception record after it still gets through.
  control->failing_writes = 1;
  // The exception record quotes the format, "lost %s", and not the finished text "lost line".
  log.WriteMsg(u"tag", u"lost %s", {u"line"});
  // The earlier failure was used up by the line before, so it is set again for the overload
  // without arguments.
  control->failing_writes = 1;
  log.WriteMsg(u"tag", u"lost too");

  const std::string file = platform::ToUtf8(log.FileName());
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            DefaultHeader() + kStamp + " tag first\r\n" + kStamp +
                "E:TLogFile            :WriteMsg(lost %s):Cannot write to the log file " + file +
                "\r\n" + kStamp +
                "E:TLogFile            :WriteMsg(lost too):Cannot write to the log file " + file +
                "\r\n");
  EXPECT_EQ(control->opened, 1);  // the message line's failure does not re-open by itself
}

// ---- Several writers ----------------------------------------------------------

constexpr int kRecordsPerThread = 10000;
// What precedes the thread's digit in each worker record: stamp, level mark and the name padded to
// twenty units.
const std::string kRecordPrefix = kStamp + "I:Worker              :";

// Checks that every line is a whole header or record line and that each
// thread's records are all there, in the order it wrote them.
void ExpectWholeLines(const fs::path& file, int header_blocks) {
  // The pieces come without their closing CR LF, and a header block counts as one piece though it
  // has two lines.
  const morwick::testing::LogPieces read = morwick::testing::ReadLogPieces(file);
  ASSERT_FALSE(read.cut_short);
  // With one header block this is 20001 pieces, with two 20002. A failed ASSERT leaves only this
  // function; the calling test goes on.
  ASSERT_EQ(read.pieces.size(), static_cast<std::size_t>(header_blocks + 2 * kRecordsPerThread));
  const std::string header = std::string(88, '*') + "\r\n" + kStamp +
                             " Application Log(Pid:" + std::to_string(kPid) + ")(Ver )";
  // The number each thread's next record must carry. Threads are numbered 1 and 2, so the first
  // element stays unused.
  int next[3] = {0, 0, 0};
  int headers = 0;
  for (const morwick::testing::LogPiece& piece : read.pieces) {
    const std::string& line = piece.bytes;
    if (piece.kind == morwick::testing::LogPiece::Kind::kHeaderBlock) {
      ASSERT_EQ(line, header);
      ++headers;
      continue;
    }
    ASSERT_TRUE(line.starts_with(kRecordPrefix)) << line;
    const int thread = line[kRecordPrefix.size()] - '0';
    // Guards the index into next below against a damaged digit.
    ASSERT_TRUE(thread == 1 || thread == 2) << line;
    // The threads may interleave in any way, but within one thread the numbers must run without a
    // gap. "2 17" passes only when next[2] is 17, so a lost, doubled or swapped record fails here.
    ASSERT_EQ(line, kRecordPrefix + std::to_string(thread) + " " + std::to_string(next[thread]));
    ++next[thread];
  }
  EXPECT_EQ(headers, header_blocks);
  EXPECT_EQ(next[1], kRecordsPerThread);
  EXPECT_EQ(next[2], kRecordsPerThread);
}

// The message is the thread's digit, a blank and the record's number, such as "1 0", which
// ExpectWholeLines takes apart again. The thread number must therefore be a single digit.
void WriteRecords(TLogFile& log, int thread) {
  for (int i = 0; i < kRecordsPerThread; ++i) {
    log.Write(u"Worker", u"%d %d", {thread, i}, lgInfomation);
  }
}

TEST_F(LogFolderTest, TwoThreadsOnOneObjectKeepEveryLineWhole) {
  auto control = std::make_shared<WriterControl>();
  TLogFile::Environment env = Env();
  env.new_writer = ControlledWriters(control);
  TLogFile log(lgInfomation, u"", env);
  // std::thread copies its arguments, so std::ref is needed for both threads to work on this one
  // log.
  std::thread first(WriteRecords, std::ref(log), 1);
  std::thread second(WriteRecords, std::ref(log), 2);
  // Both threads must be done before the file is read, or records would be missing and the
  // control's counters would still be changing.
  first.join();
  second.join();
  ExpectWholeLines(InLog(u"2017-11-13.Log"), 1);
  EXPECT_EQ(control->overlapping_writes, 0);
  // Both threads may reach the unopened file at the same moment with their first records; still
  // only one opening and one header block may result.
  EXPECT_EQ(control->opened, 1);
}

// Two objects on one day file stand in for two instances of the program.
TEST_F(LogFolderTest, TwoObjectsAppendingToOneFileKeepEveryLineWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the Windows share mode keeps the second object out of the "
                  "day file (SecondObjectCannotOpenTheDayFileTheFirstHolds)";
#endif
  // Each object opens the file with its own first record, so two header blocks are expected, and
  // one may fall among the other object's records. They are identical, as both logs share one
  // environment.
  TLogFile first_instance(lgInfomation, u"", Env());
  TLogFile second_instance(lgInfomation, u"", Env());
  std::thread first(WriteRecords, std::ref(first_instance), 1);
  std::thread second(WriteRecords, std::ref(second_instance), 2);
  first.join();
  second.join();
  ExpectWholeLines(InLog(u"2017-11-13.Log"), 2);
}

// The first instance holds its day file for writing: the second one's
// openings fail and its records are dropped, each record trying again, until
// the first lets the file go.
TEST_F(LogFolderTest, SecondObjectCannotOpenTheDayFileTheFirstHolds) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX has no share modes, the second object appends "
                  "(TwoObjectsAppendingToOneFileKeepEveryLineWhole)";
#endif
  // Held by pointer so that the test can destroy it halfway and thereby release the file.
  auto first_instance = std::make_unique<TLogFile>(lgInfomation, u"", Env());
  TLogFile second_instance(lgInfomation, u"", Env());
  // Must come before the second object's first record: whichever writes first takes the file.
  first_instance->Write(u"first", lgInfomation);
  second_instance.Write(u"dropped", lgInfomation);
  second_instance.WriteMsg(u"tag", u"dropped too");
  first_instance->Write(u"second", lgInfomation);
  EXPECT_FALSE(second_instance.IsOpen());
  // The name is known even though the opening failed.
  EXPECT_EQ(second_instance.FileName(), first_instance->FileName());
  const std::string held = DefaultHeader() + kStamp + "I:first\r\n" + kStamp + "I:second\r\n";
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")), held);
  // Reading is shared: the copy is the first instance's file.
  TMemoryStream stream;
  // The copy does not depend on this object having the file open for writing.
  second_instance.CopyCurrentLogData(stream);
  EXPECT_EQ(stream.data, held);

  // Destroying the first log closes its file; only then can the second one's next attempt succeed.
  first_instance.reset();
  // A later time tells the second object's header and record apart from those of the first.
  clock_.Set(At(2017, 11, 13, 14, 4, 0, 0));
  second_instance.Write(u"kept", lgInfomation);
  EXPECT_TRUE(second_instance.IsOpen());
  // The late opening appends: what the first object wrote stays, and the two dropped records do
  // not turn up afterwards.
  EXPECT_EQ(ReadBytes(InLog(u"2017-11-13.Log")),
            held + HeaderBlock(Stamp(14, 4, 0, 0), kPid) + "[14:04:00 000]I:kept\r\n");
}

}  // namespace
}  // namespace morwick::logtest
