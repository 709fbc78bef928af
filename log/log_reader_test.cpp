// Reading day files back: logs written by TLogFile itself (Korean names,
// names with line breaks, bytes that are not UTF-8, several openings by
// several processes), and bytes made by hand where a writer cannot make them
// (a record cut short, another writer's time separator, stray lines).
#include "log/log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_test_support.h"
#include "platform/text.h"

namespace morwick::logtest {
namespace {

const std::u16string kProcessingSuffix = u"처리결과";
const std::u16string kProcessingFile = u"2017-11-13처리결과.Log";

// The text a log gives back for `text` (ASCII and Hangul only): as it is,
// except in code page 1252, which holds no Hangul and wrote "?" for each.
std::u16string Logged(std::u16string text) {
#ifdef _WIN32
  if (GetACP() == 1252) {
    for (char16_t& unit : text) {
      if (unit >= 0x80) unit = u'?';
    }
  }
#endif
  return text;
}

// A folder path as the runs write it, with the platform's delimiter.
std::u16string Folder(const std::u16string& generic) {
  return morwick::testing::WithPlatformDelimiters(generic);
}

void WriteMove(TLogFile& log, const std::u16string& old_path, const std::u16string& new_path) {
  log.Write(u"SUCC", u"[%s] >> [%s]", {old_path, new_path}, lgInfomation);
}

class LogReaderTest : public LogFolderTest {
 protected:
  LogContent ReadProcessingLog() const { return ReadLog(ReadBytes(InLog(kProcessingFile))); }
  TLogFile::Environment EnvWithPid(int pid) const {
    TLogFile::Environment env = Env();
    env.process_id = pid;
    return env;
  }
};

// ---- What TLogFile writes -----------------------------------------------------

TEST_F(LogReaderTest, ReadsEachLayoutTLogFileWrites) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    log.SetAppVersion(u"1.2");
    clock_.Set(At(2017, 11, 13, 14, 3, 28, 7));
    WriteMove(log, Folder(u"/s/보고서.hwp"), Folder(u"/s/보고서^hwpcv++"));
    clock_.Set(At(2017, 11, 13, 23, 59, 59, 999));
    log.Write(u"FAIL", Folder(u"/s/a.txt"), lgInfomation);
    log.Write(u"no field: 작업시작", lgError);
    log.Write(u"", u"empty field", lgNone);
    log.WriteMsg(u"tag", u"a message line");
  }
  const LogContent content = ReadProcessingLog();

  ASSERT_EQ(content.headers.size(), 1u);
  EXPECT_EQ(content.headers[0].line, 1);
  EXPECT_EQ(content.headers[0].pid, kPid);
  EXPECT_EQ(content.headers[0].stamp, (LogStamp{14, 3, 27, 512}));
  EXPECT_EQ(content.headers[0].version, u"1.2");  // the version record opened the file

  ASSERT_EQ(content.records.size(), 6u);
  struct Expected {
    int line;
    LogStamp stamp;
    RecordLayout layout;
    char16_t level;
    std::u16string field;
    std::u16string message;
  };
  const std::vector<Expected> expected = {
      {3, {14, 3, 27, 512}, RecordLayout::kWithFunctionName, u'I', u"Application Version", u"1.2"},
      {4,
       {14, 3, 28, 7},
       RecordLayout::kWithFunctionName,
       u'I',
       u"SUCC",
       Logged(u"[" + Folder(u"/s/보고서.hwp") + u"] >> [" + Folder(u"/s/보고서^hwpcv++") + u"]")},
      {5, {23, 59, 59, 999}, RecordLayout::kWithFunctionName, u'I', u"FAIL", Folder(u"/s/a.txt")},
      {6,
       {23, 59, 59, 999},
       RecordLayout::kWithoutFunctionName,
       u'E',
       u"",
       Logged(u"no field: 작업시작")},
      {7, {23, 59, 59, 999}, RecordLayout::kWithFunctionName, u' ', u"", u"empty field"},
      {8, {23, 59, 59, 999}, RecordLayout::kOther, 0, u"", u" tag a message line"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const LogRecord& record = content.records[i];
    EXPECT_EQ(record.line, expected[i].line);
    EXPECT_EQ(record.block, 0);
    EXPECT_EQ(record.stamp, expected[i].stamp);
    EXPECT_EQ(record.layout, expected[i].layout);
    EXPECT_EQ(record.level, expected[i].level);
    EXPECT_EQ(record.TrimmedFunctionName(), expected[i].field);
    EXPECT_EQ(record.Message(), expected[i].message);
    EXPECT_FALSE(record.cut_short);
  }
  EXPECT_EQ(content.records[1].FunctionName(), u"SUCC                ");
  EXPECT_EQ(content.records[4].FunctionName(), std::u16string(20, u' '));
  EXPECT_EQ(content.records[5].text, u"[23:59:59 999] tag a message line");
}

// A name may hold any line break; the record is read whole, and the line
// numbers of what follows count every LF, as `grep -n` does.
struct BreakRow {
  const char* label;
  std::u16string name;
  int lines;  // physical lines of the record, as grep -n counts them
};

void PrintTo(const BreakRow& row, std::ostream* out) { *out << row.label; }

class LineBreakTest : public LogReaderTest, public testing::WithParamInterface<BreakRow> {};

TEST_P(LineBreakTest, ReadsARecordWhoseNameHoldsLineBreaksWhole) {
  const BreakRow& row = GetParam();
  const std::u16string old_path = Folder(u"/s/") + row.name + u".txt";
  const std::u16string new_path = Folder(u"/s/") + row.name + u"^txtcv++";
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMove(log, old_path, new_path);
    log.Write(u"SIIP", u"after", lgInfomation);
  }
  const LogContent content = ReadProcessingLog();
  ASSERT_EQ(content.records.size(), 2u);
  EXPECT_EQ(content.records[0].Message(), Logged(u"[" + old_path + u"] >> [" + new_path + u"]"));
  EXPECT_EQ(content.records[0].line, 3);
  EXPECT_EQ(content.records[1].line, 3 + row.lines);
  EXPECT_EQ(content.records[1].Message(), u"after");
  EXPECT_FALSE(content.records[0].cut_short);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineBreakTest,
    testing::Values(BreakRow{"NoBreak", u"plain", 1}, BreakRow{"LineFeed", u"new\nline", 3},
                    BreakRow{"CarriageReturn", u"car\rriage", 1}, BreakRow{"CrLf", u"cr\r\nlf", 3},
                    BreakRow{"TwoCrLf", u"\r\n\r\n", 5}, BreakRow{"CrLfThenCr", u"a\r\n\rb", 3},
                    BreakRow{"ArrowsAndBreak", u"x] >> [\r\ny", 3},
                    BreakRow{"KoreanAndBreak", u"보고\r\n서", 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LogReaderTest, MessageEndingWithACarriageReturnKeepsIt) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    log.Write(u"SUCC", u"ends with\r", lgInfomation);
    log.Write(u"SUCC", u"next", lgInfomation);
  }
  const LogContent content = ReadProcessingLog();
  ASSERT_EQ(content.records.size(), 2u);
  EXPECT_EQ(content.records[0].Message(), u"ends with\r");
  EXPECT_EQ(content.records[1].Message(), u"next");
}

// POSIX names are bytes; one that is not UTF-8 is written as its bytes and
// must come back as the escapes the scan made of them.
TEST_F(LogReaderTest, NameThatIsNotUtf8ComesBackAsItsEscapes) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names are UTF-16, with no byte that is not UTF-8";
#endif
  const std::u16string name =
      u"a\xDCFF\xDCC3"
      u"b\xDC80.txt";
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMove(log, u"/s/" + name, u"/s/x");
  }
  EXPECT_NE(ReadBytes(InLog(kProcessingFile))
                .find("a\xFF\xC3"
                      "b\x80.txt"),
            std::string::npos);
  const LogContent content = ReadProcessingLog();
  ASSERT_EQ(content.records.size(), 1u);
  EXPECT_EQ(content.records[0].Message(), u"[/s/" + name + u"] >> [/s/x]");
}

// ---- Header blocks -------------------------------------------------------------

// Openings of three processes one after the other (as the window, then a
// command-line run, then the window again append to one day file): each
// record names the block above it.
TEST_F(LogReaderTest, EachRecordNamesTheHeaderBlockAboveIt) {
  const auto write = [&](int pid, const std::u16string& message) {
    TLogFile log(lgInfomation, kProcessingSuffix, EnvWithPid(pid));
    log.Write(u"SUCC", message, lgInfomation);
    log.Write(u"SUCC", message + u"2", lgInfomation);
  };
  write(100, u"a");
  clock_.Set(At(2017, 11, 13, 15, 0, 0, 0));
  write(-7, u"b");
  clock_.Set(At(2017, 11, 13, 16, 0, 0, 0));
  write(100, u"c");

  const LogContent content = ReadProcessingLog();
  ASSERT_EQ(content.headers.size(), 3u);
  EXPECT_EQ(content.headers[0].pid, 100);
  EXPECT_EQ(content.headers[1].pid, -7);
  EXPECT_EQ(content.headers[1].line, 5);
  EXPECT_EQ(content.headers[1].stamp, (LogStamp{15, 0, 0, 0}));
  EXPECT_EQ(content.headers[2].pid, 100);
  ASSERT_EQ(content.records.size(), 6u);
  const std::vector<std::u16string> messages = {u"a", u"a2", u"b", u"b2", u"c", u"c2"};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(content.records[i].Message(), messages[i]);
    EXPECT_EQ(content.records[i].block, static_cast<int>(i / 2));
  }
}

// POSIX lets two processes append to one day file at once: the records the
// first writes after the second's opening lie under the second's block.
TEST_F(LogReaderTest, RecordsOfTwoWritersAtOnceLieUnderTheLaterOpening) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a day file open for writing is shared with no other writer on "
                  "Windows";
#endif
  TLogFile first(lgInfomation, kProcessingSuffix, EnvWithPid(100));
  TLogFile second(lgInfomation, kProcessingSuffix, EnvWithPid(200));
  first.Write(u"SUCC", u"first 1", lgInfomation);
  second.Write(u"SUCC", u"second 1", lgInfomation);
  first.Write(u"SUCC", u"first 2", lgInfomation);

  const LogContent content = ReadProcessingLog();
  ASSERT_EQ(content.headers.size(), 2u);
  ASSERT_EQ(content.records.size(), 3u);
  EXPECT_EQ(content.records[2].Message(), u"first 2");
  EXPECT_EQ(content.records[2].block, 1);
  EXPECT_EQ(content.headers[1].pid, 200);
}

// A header block that a name would need to imitate whole: the line of
// asterisks alone (a name of 88 asterisks) is part of the record, and so is
// an asterisk line followed by anything but the header line.
struct HeaderRow {
  const char* label;
  std::string after_stars;  // the line after the 88 asterisks
  bool header;
};

void PrintTo(const HeaderRow& row, std::ostream* out) { *out << row.label; }

class HeaderLineTest : public testing::TestWithParam<HeaderRow> {};

TEST_P(HeaderLineTest, TakesOnlyAWholeHeaderBlock) {
  const HeaderRow& row = GetParam();
  const std::string stars(88, '*');
  const std::string bytes = "[10:00:00 000]I:SUCC                :[/a\r\n" + stars + "\r\n" +
                            row.after_stars + "\r\n[10:00:01 000]I:next\r\n";
  const LogContent content = ReadLog(bytes);
  if (row.header) {
    ASSERT_EQ(content.headers.size(), 1u);
    EXPECT_EQ(content.headers[0].line, 2);
    EXPECT_EQ(content.records[0].Message(), u"[/a");
    EXPECT_EQ(content.records.back().block, 0);
  } else {
    EXPECT_TRUE(content.headers.empty());
    EXPECT_EQ(content.records[0].text.find(u"\r\n" + std::u16string(88, u'*')), 40u);
    EXPECT_EQ(content.records.back().block, -1);
  }
  EXPECT_EQ(content.records.back().Message(), u"next");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderLineTest,
    testing::Values(HeaderRow{"Whole", "[10:00:00 500] Application Log(Pid:42)(Ver 3.1)", true},
                    HeaderRow{"NoVersion", "[10:00:00 500] Application Log(Pid:42)(Ver )", true},
                    HeaderRow{"PlainLine", "a file name's second line", false},
                    HeaderRow{"NoPid", "[10:00:00 500] Application Log(Pid:)(Ver )", false},
                    HeaderRow{"NotClosed", "[10:00:00 500] Application Log(Pid:42)(Ver ", false},
                    HeaderRow{"NoStamp", "Application Log(Pid:42)(Ver )", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LogReader, LinesBeforeTheFirstRecordBelongToNone) {
  const LogContent content = ReadLog("left over\r\nfrom an edit\r\n[09:00:00 000]I:first\r\n" +
                                     std::string(87, '*') + "\r\n");
  ASSERT_EQ(content.records.size(), 1u);
  EXPECT_EQ(content.records[0].line, 3);
  EXPECT_EQ(content.records[0].block, -1);
  EXPECT_EQ(content.records[0].Message(), u"first\r\n" + std::u16string(87, u'*'));
}

// ---- Stamps ------------------------------------------------------------------------

// Whether a line begins a record: the time separator is the writer's
// regional setting, the same in both places.
struct StampRow {
  const char* label;
  std::string line;
  bool stamp;
  LogStamp time;
};

void PrintTo(const StampRow& row, std::ostream* out) { *out << row.label; }

class StampTest : public testing::TestWithParam<StampRow> {};

TEST_P(StampTest, ALineBeginsARecordOnlyWithAWholeStamp) {
  const StampRow& row = GetParam();
  const LogContent content = ReadLog("[00:00:00 000]I:before\r\n" + row.line + "\r\n");
  if (row.stamp) {
    ASSERT_EQ(content.records.size(), 2u);
    EXPECT_EQ(content.records[1].stamp, row.time);
    EXPECT_EQ(content.records[1].Message(), u"x");
  } else {
    ASSERT_EQ(content.records.size(), 1u);
    EXPECT_EQ(content.records[0].Message(), u"before\r\n" + platform::FromUtf8(row.line));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StampTest,
    testing::Values(StampRow{"Colon", "[14:03:27 512]I:x", true, {14, 3, 27, 512}},
                    StampRow{"Dot", "[09.05.00 001]I:x", true, {9, 5, 0, 1}},
                    StampRow{"TwoCharacters", "[23::59::59 999]I:x", true, {23, 59, 59, 999}},
                    StampRow{"Letter", "[23h59h59 999]I:x", true, {23, 59, 59, 999}},
                    StampRow{"TwoSeparators", "[14:03.27 512]I:x", false, {}},
                    StampRow{"NoSeparator", "[140327 512]I:x", false, {}},
                    StampRow{"Hour24", "[24:00:00 000]I:x", false, {}},
                    StampRow{"Minute60", "[12:60:00 000]I:x", false, {}},
                    StampRow{"TwoMillisecondDigits", "[14:03:27 51]I:x", false, {}},
                    StampRow{"NoBlank", "[14:03:27512]I:x", false, {}},
                    StampRow{"NotAtTheStart", " [14:03:27 512]I:x", false, {}},
                    StampRow{"NoBracket", "14:03:27 512]I:x", false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// TLogFile ends every line with CR LF; a lone LF is part of a line, so a
// stamp after it begins no record.
TEST(LogReader, OnlyCrLfEndsALine) {
  const LogContent content =
      ReadLog("[10:00:00 000]I:a\n[10:00:01 000]I:b\r[10:00:02 000]I:c\r\n[10:00:03 000]I:d\r\n");
  ASSERT_EQ(content.records.size(), 2u);
  EXPECT_EQ(content.records[0].Message(), u"a\n[10:00:01 000]I:b\r[10:00:02 000]I:c");
  EXPECT_EQ(content.records[1].line, 3);
}

// ---- Records cut short -----------------------------------------------------------

// A killed run leaves its last record unfinished; the last record is marked,
// and a record before it never is.
struct CutRow {
  const char* label;
  std::string tail;  // after one whole record
  std::size_t records;
  bool last_cut;
  std::u16string last_text;
};

void PrintTo(const CutRow& row, std::ostream* out) { *out << row.label; }

class CutShortTest : public testing::TestWithParam<CutRow> {};

TEST_P(CutShortTest, MarksOnlyTheRecordTheEndOfTheFileCut) {
  const CutRow& row = GetParam();
  const LogContent content = ReadLog("[10:00:00 000]I:SUCC                :whole\r\n" + row.tail);
  ASSERT_EQ(content.records.size(), row.records);
  EXPECT_EQ(content.records.front().Message(), u"whole");
  EXPECT_EQ(content.records.back().cut_short, row.last_cut);
  EXPECT_EQ(content.records.back().text, row.last_text);
  if (row.records == 2) {
    EXPECT_FALSE(content.records.front().cut_short);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutShortTest,
    testing::Values(
        CutRow{"NothingAfter", "", 1, false, u"[10:00:00 000]I:SUCC                :whole"},
        CutRow{"InTheMessage", "[10:00:01 000]I:SUCC                :[/a/b.txt] >> [/a/b^tx", 2,
               true, u"[10:00:01 000]I:SUCC                :[/a/b.txt] >> [/a/b^tx"},
        CutRow{"BeforeTheLineEnd", "[10:00:01 000]I:SUCC                :[/a/b] >> [/a/c]", 2, true,
               u"[10:00:01 000]I:SUCC                :[/a/b] >> [/a/c]"},
        CutRow{"BetweenCrAndLf", "[10:00:01 000]I:x\r", 2, true, u"[10:00:01 000]I:x\r"},
        CutRow{"InTheField", "[10:00:01 000]I:SUC", 2, true, u"[10:00:01 000]I:SUC"},
        CutRow{"InTheStamp", "[10:00", 2, true, u"[10:00"},
        CutRow{"InANamesSecondLine", "[10:00:01 000]I:SUCC                :[/a/x\r\ny", 2, true,
               u"[10:00:01 000]I:SUCC                :[/a/x\r\ny"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LogReader, RecordCutInsideItsStampIsARecordOfItsOwn) {
  const LogContent content = ReadLog("[10:00:00 000]I:whole\r\n[10:0");
  ASSERT_EQ(content.records.size(), 2u);
  EXPECT_EQ(content.records[1].layout, RecordLayout::kOther);
  EXPECT_EQ(content.records[1].line, 2);
  EXPECT_EQ(content.records[1].stamp, LogStamp{});
}

// ---- Reading record by record ------------------------------------------------------

TEST_F(LogReaderTest, RecordByRecordGivesTheSameAsWhole) {
  const auto write = [&](int pid) {
    TLogFile log(lgInfomation, kProcessingSuffix, EnvWithPid(pid));
    WriteMove(log, u"a\r\nb", u"c");
    log.Write(u"SIIP", u"d", lgInfomation);
  };
  write(1);
  write(2);
  const std::string bytes = ReadBytes(InLog(kProcessingFile));
  const LogContent whole = ReadLog(bytes);

  std::vector<LogHeader> headers;
  std::vector<std::size_t> headers_seen;
  std::vector<LogRecord> records;
  ReadLog(bytes, headers, [&](LogRecord&& record) {
    headers_seen.push_back(headers.size());
    records.push_back(std::move(record));
  });
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(headers_seen, (std::vector<std::size_t>{1, 1, 2, 2}));
  ASSERT_EQ(headers.size(), whole.headers.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].text, whole.records[i].text);
    EXPECT_EQ(records[i].block, whole.records[i].block);
    EXPECT_EQ(records[i].line, whole.records[i].line);
  }
}

// ---- Reading from a source, a piece at a time -------------------------------------

// Gives its bytes `piece` at a time, so that CR LF and every character fall
// across the pieces' ends; fails after `fail_after` bytes when asked to.
class PieceSource : public LogByteSource {
 public:
  PieceSource(std::string bytes, std::size_t piece, std::size_t fail_after = std::string::npos)
      : bytes_(std::move(bytes)), piece_(piece), fail_after_(fail_after) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    if (at_ >= fail_after_) return -1;
    const std::size_t count = std::min({size, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, count, buffer);
    at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::string bytes_;
  std::size_t piece_, fail_after_, at_ = 0;
};

// Keeps what the source reader tells.
struct Told : LogVisitor {
  std::vector<LogHeader> headers;
  std::vector<LogRecord> records;
  std::vector<int> stray_lines;
  void Header(LogHeader&& header) override { headers.push_back(std::move(header)); }
  void Record(LogRecord&& record) override { records.push_back(std::move(record)); }
  void StrayLine(int line) override { stray_lines.push_back(line); }
};

TEST_F(LogReaderTest, ASourceReadPieceByPieceGivesTheSameAsTheBytesWhole) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMove(log, Folder(u"/s/보고서.hwp"), Folder(u"/s/보고서^hwpcv++"));
    WriteMove(log, u"a\r\nb\rc\nd", u"e\r");
    log.Write(u"SIIP", u"d", lgInfomation);
  }
  const std::string bytes = "stray\r\n" + ReadBytes(InLog(kProcessingFile)) + "[14:03:28 000]I:FA";
  const LogContent whole = ReadLog(bytes);
  for (const std::size_t piece : {1, 2, 3, 5, 64}) {
    PieceSource source(bytes, piece);
    Told told;
    ASSERT_TRUE(ReadLog(source, told)) << "piece " << piece;
    EXPECT_EQ(told.stray_lines, std::vector<int>{1}) << "piece " << piece;
    ASSERT_EQ(told.headers.size(), whole.headers.size()) << "piece " << piece;
    EXPECT_EQ(told.headers[0].line, whole.headers[0].line) << "piece " << piece;
    ASSERT_EQ(told.records.size(), whole.records.size()) << "piece " << piece;
    for (std::size_t i = 0; i < told.records.size(); ++i) {
      EXPECT_EQ(told.records[i].text, whole.records[i].text) << "piece " << piece;
      EXPECT_EQ(told.records[i].line, whole.records[i].line) << "piece " << piece;
      EXPECT_EQ(told.records[i].cut_short, whole.records[i].cut_short) << "piece " << piece;
      EXPECT_FALSE(told.records[i].too_long);
    }
  }
  PieceSource failing(bytes, 7, 100);
  Told told;
  EXPECT_FALSE(ReadLog(failing, told)) << "a source that fails is no file read to its end";
}

// A record past the bound comes with only its start, marked, whether its
// length is in one line or in many; the records after it are read as ever.
struct LongRow {
  const char* label;
  std::string body;  // after the record's field
  int next_line;     // the next record's line
};

void PrintTo(const LongRow& row, std::ostream* out) { *out << row.label; }

class LongRecordTest : public testing::TestWithParam<LongRow> {};

TEST_P(LongRecordTest, KeepsOnlyTheBoundOfARecordLongerThanIt) {
  const std::string first = "[14:03:28 000]I:SUCC                :" + GetParam().body;
  const std::string bytes = first + "\r\n[14:03:29 000]I:SIIP                :/s/x\r\n";
  PieceSource source(bytes, 4096);
  Told told;
  LogReadLimits limits;
  limits.max_record_units = 100;
  ASSERT_TRUE(ReadLog(source, told, limits));
  ASSERT_EQ(told.records.size(), 2u);
  EXPECT_TRUE(told.records[0].too_long);
  EXPECT_EQ(told.records[0].text.size(), 100u);
  EXPECT_EQ(told.records[0].text, platform::FromUtf8(first.substr(0, 100)));
  EXPECT_EQ(told.records[0].TrimmedFunctionName(), u"SUCC");
  EXPECT_FALSE(told.records[1].too_long);
  EXPECT_EQ(told.records[1].text, u"[14:03:29 000]I:SIIP                :/s/x");
  EXPECT_EQ(told.records[1].line, GetParam().next_line);

  // Without the bound it is read whole.
  const LogContent whole = ReadLog(bytes);
  EXPECT_EQ(whole.records[0].text, platform::FromUtf8(first));
  EXPECT_FALSE(whole.records[0].too_long);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LongRecordTest,
    testing::Values(LongRow{"OneLongLine", std::string(100000, 'x'), 2},
                    LongRow{"OneLongLineWithLineFeeds",
                            std::string(50000, 'x') + "\n\n" + std::string(50000, 'y'), 4},
                    LongRow{"ManyLines",
                            [] {
                              std::string body;
                              for (int i = 0; i < 1000; ++i) body += "xxxxxxxxxxxxxxxx\r\n";
                              return body + "end";
                            }(),
                            1002},
                    LongRow{"JustPastTheBound", std::string(64, 'x'), 2}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morwick::logtest
