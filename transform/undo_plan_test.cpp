// The undo plan from processing logs that TLogFile wrote: which records are
// taken and which are refused (forged ones above all: into another folder,
// to an unrelated name, forged lines inside a name), how each file's chain
// of moves is reduced, and the order of the moves. The expected moves are
// written out by hand, never computed with the name scheme.
#include "transform/undo_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_test_support.h"
#include "platform/text.h"

namespace morwick::logtest {
namespace {

// Given to TLogFile as its suffix, this is what turns the day log into a processing-result log:
// the file name becomes the clock's date followed by the suffix. kProcessingFile is that name for
// the day these tests start on, so the two constants and the fixture's clock must agree.
const std::u16string kProcessingSuffix = u"처리결과";
const std::u16string kProcessingFile = u"2017-11-13처리결과.Log";

// A folder path as the runs write it, with the platform's delimiter.
std::u16string Folder(const std::u16string& generic) {
  // Also applied to whole messages and to the tails of cut logs, not only to folders, so in those
  // a "/" may stand only where a delimiter is meant.
  return morwick::testing::WithPlatformDelimiters(generic);
}

// Code page 949 is the Korean one. The answer comes at run time because it depends on the Windows
// machine the test runs on, so the test of Korean names carries an expectation for either case.
bool CodePageHoldsHangul() {
#ifdef _WIN32
  return GetACP() == 949;
#else
  return true;
#endif
}

// Generic spellings: a record or an expected path gets its real delimiters through Folder, so a
// plan's path is compared with Folder(S), never with S itself.
const std::u16string S = u"/s/";
const std::u16string T = u"/t/";

// Names stand in the order a record gives them, old then new. A PlannedMove runs the other way,
// from the new name back to the old, so the expected moves below read reversed against these.
struct Move {
  std::u16string folder;  // generic, "/" between the parts
  std::u16string old_name;
  std::u16string new_name;
};

// "[old path] >> [new path]".
std::u16string MoveText(const std::u16string& folder, const std::u16string& old_name,
                        const std::u16string& new_name) {
  // Only the folder goes through Folder. The names are appended as given, so a row can put any
  // character into a name and find it in the record unchanged.
  std::u16string message(u"[");
  message.append(Folder(folder)).append(old_name).append(u"] >> [");
  return message.append(Folder(folder)).append(new_name).append(u"]");
}

void WriteMoves(TLogFile& log, const std::vector<Move>& moves) {
  for (const Move& move : moves) {
    // Both paths go in as arguments and the level is the one written as "I". With another level
    // the log would be refused as a whole instead of giving this record.
    log.Write(u"SUCC", u"[%s] >> [%s]",
              {Folder(move.folder) + move.old_name, Folder(move.folder) + move.new_name},
              lgInfomation);
  }
}

class UndoPlanTest : public LogFolderTest {
 protected:
  // Reads the file anew at each call. Two TLogFile objects opened on the same day write to this
  // same file, each under a header block of its own, so the bytes hold what both wrote.
  std::string Bytes() const { return ReadBytes(InLog(kProcessingFile)); }
  // Goes the whole way from moves to text written by TLogFile to a plan read back from it. The
  // inner block ends the log's life before the file is read, so the result does not depend on when
  // the log puts its records on disk.
  UndoPlan PlanFor(const std::vector<Move>& moves) {
    {
      TLogFile log(lgInfomation, kProcessingSuffix, Env());
      WriteMoves(log, moves);
    }
    return PlanUndo(std::vector<LogSource>{{u"day log", Bytes()}});
  }
};

// Keeps the order of plan.refused, which is the order read, so comparing the whole vector checks
// the number, the kinds and the order of the refusals at once.
std::vector<Refusal> Reasons(const UndoPlan& plan) {
  std::vector<Refusal> reasons;
  for (const RefusedRecord& refused : plan.refused) reasons.push_back(refused.why);
  return reasons;
}

// ---- Splitting a record's message ---------------------------------------------------

struct SplitRow {
  const char* label;
  std::u16string message;
  bool split;
  // Left empty by the rows that must not split: the test returns before it looks at them.
  std::u16string folder = {}, old_name = {}, new_name = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a row's
// parameter. Without it the struct would be shown as raw bytes. The other row types below have one
// for the same reason.
void PrintTo(const SplitRow& row, std::ostream* out) { *out << row.label; }

class SplitTest : public testing::TestWithParam<SplitRow> {};

TEST_P(SplitTest, SplitsIntoTwoPathsOfOneFolderOneWayOnly) {
  const SplitRow& row = GetParam();
  // The whole message is converted, so both paths get the same delimiter and the folder comparison
  // is the same on each platform.
  const std::optional<RecordedMove> move = SplitMoveMessage(Folder(row.message));
  // An assertion rather than an expectation, because the lines below dereference `move`: if the
  // split failed unexpectedly they would read an empty optional.
  ASSERT_EQ(move.has_value(), row.split);
  if (!row.split) return;
  EXPECT_EQ(move->folder, Folder(row.folder));
  EXPECT_EQ(move->old_name, row.old_name);
  EXPECT_EQ(move->new_name, row.new_name);
}

// ArrowInBothNames shows why every split is tried. Its message holds "] >> [" three times. Cut at
// the first, the left folder is "/s/" and the right one "x.txt] >> [/s/"; cut at the third, the
// right part has no folder at all. Only the second gives "/s/" on both sides, so the split is
// unique. ArrowAtTheNamesEnds works alike: its first cut would leave an empty old name.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitTest,
    testing::Values(SplitRow{"Plain", u"[/s/a.txt] >> [/s/a^txtcv++]", true, u"/s/", u"a.txt",
                             u"a^txtcv++"},
                    SplitRow{"ArrowInBothNames", u"[/s/br] >> [x.txt] >> [/s/br] >> [x^txtcv++]",
                             true, u"/s/", u"br] >> [x.txt", u"br] >> [x^txtcv++"},
                    SplitRow{"ArrowInTheFolder", u"[/a] >> [b/x.txt] >> [/a] >> [b/x^txtcv++]",
                             true, u"/a] >> [b/", u"x.txt", u"x^txtcv++"},
                    SplitRow{"ArrowAtTheNamesEnds", u"[/s/] >> [] >> [/s/] >> [^cv++]", true,
                             u"/s/", u"] >> [", u"] >> [^cv++"},
                    SplitRow{"LineBreaksInTheNames", u"[/s/a\r\nb.txt] >> [/s/a\r\nb^txtcv++]",
                             true, u"/s/", u"a\r\nb.txt", u"a\r\nb^txtcv++"},
                    SplitRow{"AnotherFolder", u"[/s/a.txt] >> [/t/a^txtcv++]", false},
                    SplitRow{"ASubfolder", u"[/s/a.txt] >> [/s/t/a^txtcv++]", false},
                    SplitRow{"NoFolder", u"[a.txt] >> [a^txtcv++]", false},
                    SplitRow{"EmptyOldName", u"[/s/] >> [/s/x]", false},
                    SplitRow{"EmptyNewName", u"[/s/x] >> [/s/]", false},
                    SplitRow{"NoArrow", u"[/s/a.txt] > [/s/a^txtcv++]", false},
                    SplitRow{"NoClosingBracket", u"[/s/a.txt] >> [/s/a^txtcv++", false},
                    SplitRow{"NoOpeningBracket", u"/s/a.txt] >> [/s/a^txtcv++]", false},
                    SplitRow{"Empty", u"", false}),
    [](const auto& info) { return std::string(info.param.label); });

// On Windows "/" delimits too (no name holds it); on POSIX "\" is a
// character of a name.
TEST(SplitMove, TheOtherSlashByPlatform) {
  // Passed without Folder, so the slashes reach the splitter exactly as spelled. The last
  // delimiter decides: on Windows it is the "\" before "b.txt", on POSIX the "/" after "s", which
  // leaves "a\b.txt" as one name.
  const std::optional<RecordedMove> move = SplitMoveMessage(u"[/s/a\\b.txt] >> [/s/a\\b^txtcv++]");
  ASSERT_TRUE(move.has_value());
#ifdef _WIN32
  EXPECT_EQ(move->folder, u"/s/a\\");
  EXPECT_EQ(move->old_name, u"b.txt");
#else
  EXPECT_EQ(move->folder, u"/s/");
  EXPECT_EQ(move->old_name, u"a\\b.txt");
#endif
  // On Windows both characters delimit, but the folder texts "C:\s/" and "C:\s\" differ in their
  // last unit and are compared exactly. On POSIX the second path holds no "/" and so has no
  // folder.
  const std::optional<RecordedMove> mixed =
      SplitMoveMessage(u"[C:\\s/a.txt] >> [C:\\s\\a^txtcv++]");
#ifdef _WIN32
  EXPECT_FALSE(mixed.has_value()) << "one spelling of the folder for both paths";
#else
  EXPECT_FALSE(mixed.has_value()) << "\"C:\\s/\" and \"C:\\s\\\" name different folders on POSIX";
#endif
}

// ---- Which records are taken ------------------------------------------------------

// One record each: taken (and planned back exactly) only when a run could
// have made it.
struct RecordRow {
  const char* label;
  Move move;
  std::optional<Refusal> refused = std::nullopt;  // nothing: planned back
  // Serves as flag and explanation in one: when it is not null the row is skipped on Windows and
  // this text is printed as the reason.
  const char* posix_only = nullptr;
};

void PrintTo(const RecordRow& row, std::ostream* out) { *out << row.label; }

class RecordTest : public UndoPlanTest, public testing::WithParamInterface<RecordRow> {};

TEST_P(RecordTest, TakesOnlyAMoveARunCouldMake) {
  const RecordRow& row = GetParam();
#ifdef _WIN32
  if (row.posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << row.posix_only;
#endif
  // The log holds one record only, so whatever the plan contains can come from nowhere else.
  const UndoPlan plan = PlanFor({row.move});
  EXPECT_EQ(plan.records_read, 1);
  // Holds for the refused rows too: a "SUCC" record counts as a move read whether or not it is
  // accepted.
  EXPECT_EQ(plan.moves_read, 1);
  if (row.refused) {
    EXPECT_TRUE(plan.folders.empty());
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].why, *row.refused);
    EXPECT_EQ(plan.refused[0].reason, RefusalText(*row.refused));
    EXPECT_EQ(plan.refused[0].source, u"day log");
    // The first line after the two lines of the header block.
    EXPECT_EQ(plan.refused[0].line, 3);
    // The text of a refused record is the whole record, beginning with the "[" of its stamp, not
    // just its message.
    EXPECT_EQ(plan.refused[0].text.substr(0, 1), u"[");
    return;
  }
  EXPECT_TRUE(plan.refused.empty());
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(plan.folders[0].path, Folder(row.move.folder));
  // from is the record's new name and to its old one. The old name is the one the record holds,
  // not one worked out by reversing the new name, which for some names in the rows gives something
  // else.
  EXPECT_EQ(plan.folders[0].moves.ToVector(),
            (std::vector<PlannedMove>{{row.move.new_name, row.move.old_name}}));
}

// A row is accepted when either name maps to the other. "note..txt" to "note^cv++.txt" is no
// transform, yet it passes because the reverse mapping of its new name is its old one, as after
// the undo of a restore. TwoStepsAtOnce is refused because "x.cv++y" reaches "x.ycv++" only by way
// of "x^cv++ycv++", and one record stands for one step. IntoAnotherFolder fails earlier, at the
// split: the delimiters in "../t/a.txt" make its folder differ from "/s/".
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordTest,
    testing::Values(
        RecordRow{"Transform", {u"/s/", u"report.docx", u"report^docxcv++"}},
        RecordRow{"Restore", {u"/s/", u"report^docxcv++", u"report.docx"}},
        RecordRow{"TransformOfANameARestoreGetsWrong", {u"/s/", u"a.b^c", u"a^b^ccv++"}},
        RecordRow{"TransformWithTheMarkerInTheExtension", {u"/s/", u"x.cv++y", u"x^cv++ycv++"}},
        RecordRow{"RestoreOfANameNoTransformMade", {u"/s/", u"note^cv++.txt", u"note..txt"}},
        RecordRow{"UndoOfThatRestore", {u"/s/", u"note..txt", u"note^cv++.txt"}},
        RecordRow{"ArrowInTheName", {u"/s/", u"br] >> [x.txt", u"br] >> [x^txtcv++"}},
        RecordRow{"LineFeedInTheName",
                  {u"/s/", u"new\nline.txt", u"new\nline^txtcv++"},
                  std::nullopt,
                  "Windows names hold no line break"},
        RecordRow{"CrLfInTheName",
                  {u"/s/", u"cr\r\nlf.txt", u"cr\r\nlf^txtcv++"},
                  std::nullopt,
                  "Windows names hold no line break"},
        RecordRow{"BytesThatAreNotUtf8",
                  {u"/s/", u"a\xDCFF\xDCC3.txt", u"a\xDCFF\xDCC3^txtcv++"},
                  std::nullopt,
                  "Windows names are UTF-16, with no byte that is not UTF-8"},
        RecordRow{"QuestionMarkInAPosixName",
                  {u"/s/", u"why?.txt", u"why?^txtcv++"},
                  std::nullopt,
                  "on Windows a \"?\" stands for a character the code page lacked"},
        RecordRow{"IntoAnotherFolder", {u"/s/", u"a^txtcv++", u"../t/a.txt"}, Refusal::kNotSplit},
        RecordRow{"ToAnUnrelatedName", {u"/s/", u"a^txtcv++", u"evil.exe"}, Refusal::kNotRelated},
        RecordRow{"ToTheSameName", {u"/s/", u"README", u"README"}, Refusal::kNotRelated},
        RecordRow{
            "ToTheSameNameWithAnExtension", {u"/s/", u"a.txt", u"a.txt"}, Refusal::kNotRelated},
        RecordRow{"MarkerInAnotherCase", {u"/s/", u"a.txt", u"a^txtCV++"}, Refusal::kNotRelated},
        RecordRow{"TwoStepsAtOnce", {u"/s/", u"x.cv++y", u"x.ycv++"}, Refusal::kNotRelated},
        RecordRow{"ANameThatWouldNotBeTransformed",
                  {u"/s/", u"photo.cv++", u"photo^cv++cv++"},
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Each mapping counts only where its test lets it map: the reverse mapping
// of a name that fails the reverse test gives the name back, and a record
// from a name to itself is no move a run makes.
TEST_F(UndoPlanTest, AMappingCountsOnlyWhereItsTestLetsItMap) {
  const UndoPlan plan = PlanFor({{S, u"photo.CV++", u"photo^CV++cv++"},  // forward
                                 {S, u"a^b.txt", u"a^b.txt"},            // reverse test fails
                                 {S, u"memocv++^", u"memocv++."}});      // reverse
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(
      plan.folders[0].moves.ToVector(),
      (std::vector<PlannedMove>{{u"memocv++.", u"memocv++^"}, {u"photo^CV++cv++", u"photo.CV++"}}));
  EXPECT_EQ(Reasons(plan), std::vector<Refusal>{Refusal::kNotRelated});
  EXPECT_EQ(plan.refused[0].line, 4);
}

TEST_F(UndoPlanTest, KoreanNamesAreTakenWhereTheCodePageHoldsThem) {
  const UndoPlan plan = PlanFor({{u"/보관/", u"보고서.hwp", u"보고서^hwpcv++"}});
  // The folder is Korean as well as the names, so where the code page lacks the letters both parts
  // of each path are affected.
  if (CodePageHoldsHangul()) {
    ASSERT_EQ(plan.folders.size(), 1u);
    EXPECT_EQ(plan.folders[0].path, Folder(u"/보관/"));
    EXPECT_EQ(plan.folders[0].moves.ToVector(),
              (std::vector<PlannedMove>{{u"보고서^hwpcv++", u"보고서.hwp"}}));
  } else {
    // Code page 1252 wrote "???": no such name is real, and none is guessed.
    EXPECT_TRUE(plan.folders.empty());
    EXPECT_EQ(Reasons(plan), std::vector<Refusal>{Refusal::kNotHeldExactly});
  }
}

TEST_F(UndoPlanTest, AQuestionMarkIsNoWindowsName) {
#ifndef _WIN32
  // GTEST_SKIP returns from the test function, so on POSIX the lines below are compiled but not
  // run.
  GTEST_SKIP() << "Windows only: a POSIX name may hold \"?\" (the POSIX row above takes it)";
#endif
  const UndoPlan plan = PlanFor({{u"/s/", u"why?.txt", u"why?^txtcv++"}});
  EXPECT_TRUE(plan.folders.empty());
  EXPECT_EQ(Reasons(plan), std::vector<Refusal>{Refusal::kNotHeldExactly});
}

// Only "SUCC" records count; FAIL and SIIP records are read past.
TEST_F(UndoPlanTest, ReadsPastFailAndSkipRecords) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    // FAIL and SIIP messages here are a single path, not "[old] >> [new]". Were they taken for
    // moves they would turn up in `refused` as kNotSplit, which is why that list must be empty
    // below.
    log.Write(u"FAIL", Folder(u"/s/b.txt"), lgInfomation);
    WriteMoves(log, {{u"/s/", u"a.txt", u"a^txtcv++"}});
    log.Write(u"SIIP", Folder(u"/s/c.txt"), lgInfomation);
  }
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"day log", Bytes()}});
  ASSERT_EQ(plan.sources.size(), 1u);
  EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kProcessingLog);
  EXPECT_EQ(plan.sources[0].reason, "");
  // Every kind of record counts here, while moves_read counts only the "SUCC" one: 3 against 1.
  EXPECT_EQ(plan.records_read, 3);
  EXPECT_EQ(plan.moves_read, 1);
  EXPECT_TRUE(plan.refused.empty());
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(plan.folders[0].moves.ToVector(), (std::vector<PlannedMove>{{u"a^txtcv++", u"a.txt"}}));
}

// ---- Only processing logs -------------------------------------------------------

const std::string kNotARecord = " is not a header block or a SUCC, FAIL or SIIP record";
const std::string kNoHeaderFirst = " is not a header block: a processing log begins with one";

// A log is judged whole: one line that no processing log holds refuses it,
// and the reason names the first such line.
struct SourceRow {
  const char* label;
  // Writes into the log (the processing log's file, or with `general` the
  // general log's), then gives the bytes to judge from the file's bytes.
  std::function<void(TLogFile&)> write;
  // Either function may be null: without `write` the log holds just its first record, and without
  // `bytes` the file is judged as it was written.
  std::function<std::string(const std::string&)> bytes;
  std::string reason;  // empty: a processing log
  // Opens the log without a suffix, so that the records go to the general day log and are read
  // back from that file.
  bool general = false;
};

void PrintTo(const SourceRow& row, std::ostream* out) { *out << row.label; }

class SourceTest : public UndoPlanTest, public testing::WithParamInterface<SourceRow> {};

TEST_P(SourceTest, TakesOnlyAProcessingLog) {
  const SourceRow& row = GetParam();
  {
    TLogFile log(lgInfomation, row.general ? u"" : kProcessingSuffix, Env());
    log.Write(u"SUCC", MoveText(S, u"a.txt", u"a^txtcv++"), lgInfomation);
    if (row.write) row.write(log);
  }
  const std::string file = ReadBytes(InLog(row.general ? u"2017-11-13.Log" : kProcessingFile));
  const std::string bytes = row.bytes ? row.bytes(file) : file;
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"given", bytes}});
  ASSERT_EQ(plan.sources.size(), 1u);
  EXPECT_EQ(plan.sources[0].name, u"given");
  EXPECT_EQ(plan.sources[0].reason, row.reason);
  // The judgement without a plan has to give the same reason as the planner, so that a caller who
  // checks a log first is not told something else when planning.
  EXPECT_EQ(CheckProcessingLog(u"given", bytes).reason, row.reason);
  if (row.reason.empty()) {
    EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kProcessingLog);
    EXPECT_TRUE(plan.AllProcessingLogs());
    // One move is expected even of TwoOpenings, whose bytes hold the same record twice. The second
    // copy moves a file to "a^txtcv++" while the first copy's chain still holds that name, so the
    // first is refused and the second alone is planned. The rows whose last record is cut keep
    // their one whole record.
    ASSERT_EQ(plan.folders.size(), 1u);
    EXPECT_EQ(plan.folders[0].moves.ToVector(),
              (std::vector<PlannedMove>{{u"a^txtcv++", u"a.txt"}}));
  } else {
    EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kNotProcessingLog);
    EXPECT_FALSE(plan.AllProcessingLogs());
    EXPECT_TRUE(plan.folders.empty()) << "nothing is planned from a log that is not one";
    EXPECT_TRUE(plan.refused.empty());
  }
}

std::string LfLineEnds(std::string bytes) {
  // Each turn erases the CR of the first pair found and searches again from the start, so the loop
  // ends when no CR stands directly before an LF. A CR elsewhere is kept.
  for (std::size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SourceTest,
    testing::Values(
        SourceRow{"AProcessingLog", nullptr, nullptr, ""},
        SourceRow{"FailAndSkipRecords",
                  [](TLogFile& log) {
                    log.Write(u"FAIL", u"/s/b.txt", lgInfomation);
                    log.Write(u"SIIP", u"/s/c.txt", lgInfomation);
                  },
                  nullptr, ""},
        SourceRow{"TwoOpenings", nullptr, [](const std::string& bytes) { return bytes + bytes; },
                  ""},
        SourceRow{"ALastRecordCutInItsField", nullptr,
                  [](const std::string& bytes) { return bytes + "[14:03:28 000]I:SI"; }, ""},
        SourceRow{"ALastRecordCutInItsStamp", nullptr,
                  [](const std::string& bytes) { return bytes + "[14:0"; }, ""},
        SourceRow{"ALastLineWithoutItsCrLf", nullptr,
                  [](const std::string& bytes) {
                    // Complete but for its line end. As the last line it still counts as a record
                    // of the log, so the log is accepted.
                    return bytes + "[14:03:28 000]I:FAIL                :/s/b.txt";
                  },
                  ""},
        SourceRow{"TheGeneralLog",
                  [](TLogFile& log) { log.Write(u"TForm1", u"작업시작", lgInfomation); }, nullptr,
                  "line 4" + kNotARecord, true},
        SourceRow{"ARecordOfAnotherField",
                  [](TLogFile& log) { log.Write(u"SUCCESS", u"[/s/b] >> [/s/c]", lgInfomation); },
                  nullptr, "line 4" + kNotARecord},
        SourceRow{"ARecordAtAnotherLevel",
                  [](TLogFile& log) { log.Write(u"SUCC", u"[/s/b] >> [/s/c]", lgError); }, nullptr,
                  "line 4" + kNotARecord},
        SourceRow{"ARecordWithoutAField",
                  [](TLogFile& log) { log.Write(u"[/s/b] >> [/s/c]", lgInfomation); }, nullptr,
                  "line 4" + kNotARecord},
        SourceRow{"AMessageLine", [](TLogFile& log) { log.WriteMsg(u"SUCC", u"x"); }, nullptr,
                  "line 4" + kNotARecord},
        SourceRow{"ALastRecordCutInAnotherField", nullptr,
                  [](const std::string& bytes) { return bytes + "[14:03:28 000]I:TFo"; },
                  "line 4" + kNotARecord},
        SourceRow{"AStrayLineFirst", nullptr,
                  [](const std::string& bytes) { return "a line of no record\r\n" + bytes; },
                  "line 1" + kNoHeaderFirst},
        SourceRow{"ARecordFirst", nullptr,
                  [](const std::string& bytes) {
                    return bytes.substr(bytes.find("\r\n", bytes.find("\r\n") + 2) + 2) + bytes;
                  },
                  "line 1" + kNoHeaderFirst},
        SourceRow{"AStrayLineUnderTheHeader", nullptr,
                  [](const std::string& bytes) {
                    const std::size_t record = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
                    return bytes.substr(0, record) + "stray\r\n" + bytes.substr(record);
                  },
                  "line 3" + kNotARecord},
        SourceRow{"CrLfTurnedIntoLf", nullptr, LfLineEnds, "line 1" + kNoHeaderFirst},
        SourceRow{"APasswdFile", nullptr,
                  [](const std::string&) {
                    return std::string(
                        "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n");
                  },
                  "line 1" + kNoHeaderFirst},
        SourceRow{"ABinary", nullptr,
                  [](const std::string&) {
                    // The length is given because the literal holds zero bytes, at the first of
                    // which the std::string constructor would otherwise stop. It must match the
                    // bytes: 10 before the first CR LF, then 2, 3 and 2, which makes 17. The
                    // literal is split after "\x7f" because the "E" that follows is a hexadecimal
                    // digit and would be read as part of the escape.
                    return std::string(
                        "\x7f"
                        "ELF\x02\x01\x01\0\0\0\r\n\xff\xfe\0\r\n",
                        17);
                  },
                  "line 1" + kNoHeaderFirst},
        SourceRow{"AnEmptyFile", nullptr, [](const std::string&) { return std::string(); },
                  "the file is empty: a processing log begins with a header block"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UndoPlanTest, ALogOfHeaderBlocksOnlyIsOneWithNothingToUndo) {
  {
    // The processing suffix opens the day file at once: its header block.
    TLogFile log(lgInfomation, u"", Env());
    // No record is written after the change of suffix, so the header block is all that the file
    // holds.
    log.ChangeSuffix(kProcessingSuffix);
  }
  // The bytes are doubled so that a header block directly follows another with no record between
  // them, which must still be a processing log.
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"given", Bytes() + Bytes()}});
  ASSERT_EQ(plan.sources.size(), 1u);
  EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kProcessingLog);
  EXPECT_EQ(plan.records_read, 0);
  EXPECT_EQ(plan.MoveCount(), 0);
}

// One log that is none refuses the plan of all of them; each is judged.
TEST_F(UndoPlanTest, EachLogIsJudgedAndOneThatIsNoneLeavesNothingPlanned) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, u"a.txt", u"a^txtcv++"}});
  }
  const std::string good = Bytes();
  // The bad logs stand second and last with a good one between them, so the test shows that
  // judging goes on after the first refusal and that a good log gives no moves even when it was
  // read before the bad one.
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{
      {u"first", good}, {u"text", "just text\r\n"}, {u"third", good}, {u"empty", ""}});
  ASSERT_EQ(plan.sources.size(), 4u);
  EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kProcessingLog);
  EXPECT_EQ(plan.sources[1].verdict, SourceVerdict::kNotProcessingLog);
  EXPECT_EQ(plan.sources[1].name, u"text");
  EXPECT_EQ(plan.sources[1].reason, "line 1" + kNoHeaderFirst);
  EXPECT_EQ(plan.sources[2].verdict, SourceVerdict::kProcessingLog);
  EXPECT_EQ(plan.sources[3].verdict, SourceVerdict::kNotProcessingLog);
  EXPECT_FALSE(plan.AllProcessingLogs());
  EXPECT_TRUE(plan.folders.empty());
  EXPECT_EQ(plan.MoveCount(), 0);
}

// Read from files, a buffer at a time: the same plan; a file that cannot be
// opened is reported so.
TEST_F(UndoPlanTest, FilesPlanAsTheirBytes) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, u"a.txt", u"a^txtcv++"}, {T, u"b^txtcv++", u"b.txt"}});
  }
  const std::u16string path = InLog(kProcessingFile).u16string();
  const UndoPlan plan = PlanUndoFiles({path});
  ASSERT_EQ(plan.sources.size(), 1u);
  EXPECT_EQ(plan.sources[0].name, path);
  EXPECT_EQ(plan.sources[0].verdict, SourceVerdict::kProcessingLog);
  ASSERT_EQ(plan.folders.size(), 2u);
  // T comes first although S was written first: folders are ordered by their newest planned move,
  // and the second record is T's.
  EXPECT_EQ(plan.folders[0].path, Folder(T));
  EXPECT_EQ(plan.folders[0].moves.ToVector(), (std::vector<PlannedMove>{{u"b.txt", u"b^txtcv++"}}));
  EXPECT_EQ(plan.folders[1].moves.ToVector(), (std::vector<PlannedMove>{{u"a^txtcv++", u"a.txt"}}));

  // The good file is given first, so its move has already been read when the absent one fails, and
  // still nothing may be planned.
  const UndoPlan absent = PlanUndoFiles({path, InLog(u"absent.Log").u16string()});
  ASSERT_EQ(absent.sources.size(), 2u);
  EXPECT_EQ(absent.sources[1].verdict, SourceVerdict::kUnreadable);
  // Only the presence of a reason is checked, not its wording.
  EXPECT_FALSE(absent.sources[1].reason.empty());
  EXPECT_TRUE(absent.folders.empty());
}

// A record longer than any two paths is refused, only its start given back
// (marked), and the records after it are planned.
TEST_F(UndoPlanTest, ARecordLongerThanAnyTwoPathsIsRefusedAndShownCut) {
  // kMaxRecordUnits is 2 * 32767 + 128 = 65662, so the stem has 32831 units. It stands in both
  // names, which alone reach 65662; the stamp, the folders and the endings then take the record
  // past the bound.
  const std::u16string stem(kMaxRecordUnits / 2, u'x');
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, stem + u".txt", stem + u"^txtcv++"}, {S, u"a.txt", u"a^txtcv++"}});
  }
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"given", Bytes()}});
  EXPECT_TRUE(plan.AllProcessingLogs());
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(plan.folders[0].moves.ToVector(), (std::vector<PlannedMove>{{u"a^txtcv++", u"a.txt"}}));
  ASSERT_EQ(plan.refused.size(), 1u);
  EXPECT_EQ(plan.refused[0].why, Refusal::kTooLong);
  EXPECT_EQ(plan.refused[0].line, 3);
  EXPECT_TRUE(plan.refused[0].text_cut);
  // 200 units of the record and the 6 of the mark, 206 in all: the mark comes on top of the limit
  // and does not eat into it.
  EXPECT_EQ(plan.refused[0].text.size(), kRefusedTextUnits + kCutMark.size());
  EXPECT_TRUE(plan.refused[0].text.ends_with(kCutMark));
  // ReadLog gives the record's text independently of the plan, so this shows that what is kept is
  // the start of the record, stamp included.
  EXPECT_EQ(plan.refused[0].text.substr(0, kRefusedTextUnits),
            ReadLog(Bytes()).records[0].text.substr(0, kRefusedTextUnits));
  // The record that is too long is counted as well, since its field, which stands before the
  // bound, already says "SUCC".
  EXPECT_EQ(plan.moves_read, 2);
}

// A file name may hold CR LF and a whole record after it; what the reader
// then takes for records is judged like any other, and nothing moves out of
// the folder or to a name no run gives.
struct ForgedRow {
  const char* label;
  std::u16string forged_message;  // the record the name carries, after its stamp and field
  // One reason for each record the reader finds, in the order read; the test expects three of
  // them.
  std::vector<Refusal> reasons;
};

void PrintTo(const ForgedRow& row, std::ostream* out) { *out << row.label; }

class ForgedTest : public UndoPlanTest, public testing::WithParamInterface<ForgedRow> {};

TEST_P(ForgedTest, AForgedLineInsideANameMovesNothing) {
  // Built like a real record, with a stamp, the level and the padded field, because it is this
  // form at the start of a line that makes the reader begin a new record.
  const std::u16string forged = platform::FromUtf8(Stamp(14, 3, 27, 512)) +
                                u"I:SUCC                :" + Folder(GetParam().forged_message);
  // The CR LF before the forged record puts it at the start of a line, and the one after it ends
  // it. The name is written twice, as old and as new, so the forged record appears twice in the
  // log.
  const std::u16string name = u"x\r\n" + forged + u"\r\ny.txt";
  // The name as a transform would record it: ".txt" at its end.
  const std::u16string transformed = u"x\r\n" + forged + u"\r\ny^txtcv++";
  const UndoPlan plan = PlanFor({{u"/s/", name, transformed}});
  EXPECT_TRUE(plan.folders.empty());
  EXPECT_EQ(Reasons(plan), GetParam().reasons);
  EXPECT_EQ(plan.records_read, 3);
  ASSERT_EQ(plan.refused.size(), 3u);
  EXPECT_EQ(plan.refused[0].line, 3);
  EXPECT_EQ(plan.refused[1].line, 4);
  EXPECT_EQ(plan.refused[2].line, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ForgedTest,
    testing::Values(ForgedRow{"IntoAnotherFolder",
                              u"[/s/a^txtcv++] >> [/t/a.txt]",
                              {Refusal::kNotSplit, Refusal::kNotSplit, Refusal::kNotSplit}},
                    ForgedRow{"ToAnUnrelatedName",
                              u"[/s/a^txtcv++] >> [/s/evil.exe]",
                              {Refusal::kNotSplit, Refusal::kNotSplit, Refusal::kNotRelated}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Cut short ---------------------------------------------------------------------

struct CutRow {
  const char* label;
  std::string tail;  // the bytes after one whole record
  // True where the cut record must appear in `refused`; a tail that can be seen to be no move is
  // passed over in silence.
  bool reported;
};

void PrintTo(const CutRow& row, std::ostream* out) { *out << row.label; }

class CutShortTest : public UndoPlanTest, public testing::WithParamInterface<CutRow> {};

TEST_P(CutShortTest, ReportsARecordTheLogEndsInsideUnlessItIsNoMove) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{u"/s/", u"a.txt", u"a^txtcv++"}});
  }
  // The tail is converted to the encoding of the log before it is joined to the log's bytes, so
  // that it reads as the rest of the same file would.
  const std::string tail = platform::ToLogEncoding(Folder(platform::FromUtf8(GetParam().tail)));
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"killed", Bytes() + tail}});
  // A cut last record does not make the log unreadable: the whole record before it is still
  // planned.
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(plan.folders[0].moves.ToVector(), (std::vector<PlannedMove>{{u"a^txtcv++", u"a.txt"}}));
  if (GetParam().reported) {
    EXPECT_EQ(Reasons(plan), std::vector<Refusal>{Refusal::kCutShort});
    EXPECT_EQ(plan.refused[0].line, 4);
    EXPECT_EQ(plan.refused[0].source, u"killed");
    EXPECT_EQ(plan.refused[0].text, Folder(platform::FromUtf8(GetParam().tail)));
  } else {
    EXPECT_TRUE(plan.refused.empty());
  }
}

// The first row could be split, but without its line end it is refused all the same. "[14:03" ends
// before the field, so it may have been a move and is reported, while the tail whose field reads
// FAIL cannot have been one.
INSTANTIATE_TEST_SUITE_P(
    Rows, CutShortTest,
    testing::Values(
        // Whole but for its CR LF: the kill may have come before the move was
        // made or after, and the record cannot tell.
        CutRow{"BeforeItsLineEnd",
               "[14:03:28 000]I:SUCC                :[/s/b.txt] >> [/s/b^txtcv++]", true},
        CutRow{"InTheNewName", "[14:03:28 000]I:SUCC                :[/s/b.txt] >> [/s/b^tx", true},
        CutRow{"InTheField", "[14:03:28 000]I:SU", true}, CutRow{"InTheStamp", "[14:03", true},
        CutRow{"AFailRecord", "[14:03:28 000]I:FAIL                :/s/b", false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Chains of moves -----------------------------------------------------------

struct ChainRow {
  const char* label;
  std::vector<Move> records;  // oldest first
  // In the order the plan gives folders, each with its moves newest first. The path is generic and
  // goes through Folder before it is compared.
  std::vector<std::pair<std::u16string, std::vector<PlannedMove>>> folders;
  std::vector<int> refused_lines;  // kHistoryUnknown, by line
};

void PrintTo(const ChainRow& row, std::ostream* out) { *out << row.label; }

class ChainTest : public UndoPlanTest, public testing::WithParamInterface<ChainRow> {};

TEST_P(ChainTest, PlansWhatIsLeftOfEachFilesMovesNewestFirst) {
  const ChainRow& row = GetParam();
  const UndoPlan plan = PlanFor(row.records);
  // The loop below indexes the plan by the row's folders, so a difference in number has to stop
  // the test here.
  ASSERT_EQ(plan.folders.size(), row.folders.size());
  for (std::size_t i = 0; i < row.folders.size(); ++i) {
    EXPECT_EQ(plan.folders[i].path, Folder(row.folders[i].first));
    EXPECT_EQ(plan.folders[i].moves.ToVector(), row.folders[i].second);
  }
  std::vector<int> lines;
  for (const RefusedRecord& refused : plan.refused) {
    // Every record in the rows is one that a run could have made, so a refusal can only come from
    // the chains.
    EXPECT_EQ(refused.why, Refusal::kHistoryUnknown);
    lines.push_back(refused.line);
  }
  EXPECT_EQ(lines, row.refused_lines);
  // A refused record's text is the record as read.
  const LogContent read = ReadLog(Bytes());
  for (const RefusedRecord& refused : plan.refused) {
    // Refused records are matched by line, not by position, because `refused` holds only some of
    // the log's records.
    const auto record = std::find_if(read.records.begin(), read.records.end(),
                                     [&](const LogRecord& r) { return r.line == refused.line; });
    // Has to stop the test before `record` is dereferenced in the next line.
    ASSERT_NE(record, read.records.end());
    EXPECT_EQ(refused.text, record->text);
    EXPECT_FALSE(refused.text_cut);
  }
  // Steps that cancelled and steps that were refused are counted too; the number is that of the
  // records read, not of the moves planned.
  EXPECT_EQ(plan.moves_read, static_cast<int>(row.records.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChainTest,
    testing::Values(
        ChainRow{"OneMove", {{S, u"a.txt", u"a^txtcv++"}}, {{S, {{u"a^txtcv++", u"a.txt"}}}}, {}},
        ChainRow{"NewestFirst",
                 {{S, u"a.txt", u"a^txtcv++"}, {S, u"b.txt", u"b^txtcv++"}},
                 {{S, {{u"b^txtcv++", u"b.txt"}, {u"a^txtcv++", u"a.txt"}}}},
                 {}},
        // The log after an undo holds the undo's own records: nothing to do.
        ChainRow{"AfterAnUndo",
                 {{S, u"a.txt", u"a^txtcv++"},
                  {S, u"b.txt", u"b^txtcv++"},
                  {S, u"b^txtcv++", u"b.txt"},
                  {S, u"a^txtcv++", u"a.txt"}},
                 {},
                 {}},
        // The undo could not move one file back (it wrote no SUCC for it).
        ChainRow{
            "AfterAnUndoThatLeftOneFile",
            {{S, u"a.txt", u"a^txtcv++"}, {S, u"b.txt", u"b^txtcv++"}, {S, u"b^txtcv++", u"b.txt"}},
            {{S, {{u"a^txtcv++", u"a.txt"}}}},
            {}},
        // Given only the undo's records: the transformed state comes back.
        ChainRow{"UndoOfAnUndo",
                 {{S, u"b^txtcv++", u"b.txt"}, {S, u"a^txtcv++", u"a.txt"}},
                 {{S, {{u"a.txt", u"a^txtcv++"}, {u"b.txt", u"b^txtcv++"}}}},
                 {}},
        ChainRow{
            "TransformAgainAfterAnUndo",
            {{S, u"a.txt", u"a^txtcv++"}, {S, u"a^txtcv++", u"a.txt"}, {S, u"a.txt", u"a^txtcv++"}},
            {{S, {{u"a^txtcv++", u"a.txt"}}}},
            {}},
        // A lossy round trip: each step back is the record's own.
        ChainRow{"ThreeNames",
                 {{S, u"x.cv++y", u"x^cv++ycv++"}, {S, u"x^cv++ycv++", u"x.ycv++"}},
                 {{S, {{u"x.ycv++", u"x^cv++ycv++"}, {u"x^cv++ycv++", u"x.cv++y"}}}},
                 {}},
        ChainRow{"StepsUndoneInTheMiddle",
                 {{S, u"x.cv++y", u"x^cv++ycv++"},
                  {S, u"x^cv++ycv++", u"x.ycv++"},
                  {S, u"x.ycv++", u"x^cv++ycv++"}},
                 {{S, {{u"x^cv++ycv++", u"x.cv++y"}}}},
                 {}},
        // A restore and a transform again: the two cancel, the first move is
        // left.
        ChainRow{
            "RestoreAndTransformAgain",
            {{S, u"a.b^c", u"a^b^ccv++"}, {S, u"a^b^ccv++", u"a^b.c"}, {S, u"a^b.c", u"a^b^ccv++"}},
            {{S, {{u"a^b^ccv++", u"a.b^c"}}}},
            {}},
        // A second file takes the first one's old name: newest first, it
        // is moved away before the first comes back.
        ChainRow{"AnotherFileAtAnOldName",
                 {{S, u"a.txt", u"a^txtcv++"}, {S, u"a^cv++txt", u"a.txt"}},
                 {{S, {{u"a.txt", u"a^cv++txt"}, {u"a^txtcv++", u"a.txt"}}}},
                 {}},
        ChainRow{
            "TwoFolders",
            {{S, u"a.txt", u"a^txtcv++"}, {T, u"b.txt", u"b^txtcv++"}, {S, u"c.txt", u"c^txtcv++"}},
            {{S, {{u"c^txtcv++", u"c.txt"}, {u"a^txtcv++", u"a.txt"}}},
             {T, {{u"b^txtcv++", u"b.txt"}}}},
            {}},
        ChainRow{"FoldersByTheirNewestMove",
                 {{S, u"a.txt", u"a^txtcv++"}, {T, u"b.txt", u"b^txtcv++"}},
                 {{T, {{u"b^txtcv++", u"b.txt"}}}, {S, {{u"a^txtcv++", u"a.txt"}}}},
                 {}},
        ChainRow{"SameNameInTwoFolders",
                 {{S, u"a.txt", u"a^txtcv++"}, {T, u"a^txtcv++", u"a.txt"}},
                 {{T, {{u"a.txt", u"a^txtcv++"}}}, {S, {{u"a^txtcv++", u"a.txt"}}}},
                 {}},
        // The file left its name without a record (put back by hand), and
        // a later run moved another file there: the first file's moves are
        // not guessed.
        ChainRow{"AnotherFileMovedToTheNameAFileHolds",
                 {{S, u"a.txt", u"a^txtcv++"}, {S, u"a.txt", u"a^txtcv++"}},
                 {{S, {{u"a^txtcv++", u"a.txt"}}}},
                 {3}},
        ChainRow{"TwoStepsOfALostFile",
                 {{S, u"x.cv++y", u"x^cv++ycv++"},
                  {S, u"b.txt", u"b^txtcv++"},
                  {S, u"x^cv++ycv++", u"x.ycv++"},
                  {S, u"x^ycv++cv++", u"x.ycv++"}},
                 {{S, {{u"x.ycv++", u"x^ycv++cv++"}, {u"b^txtcv++", u"b.txt"}}}},
                 {3, 5}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Several logs ----------------------------------------------------------------

TEST_F(UndoPlanTest, LogsAreReadOldestFirstInTheOrderGiven) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, u"x.cv++y", u"x^cv++ycv++"}});
    // Not in the form "[old] >> [new]", so it is refused as a move. It is there to show which log
    // and which line a refusal names.
    log.Write(u"SUCC", u"not a move", lgInfomation);
  }
  const std::string first = Bytes();
  // Set before the second log is opened, so that its records go to a day file of their own.
  clock_.Set(At(2017, 11, 14, 9, 0, 0, 0));
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    log.Write(u"SUCC", u"not a move either", lgInfomation);
    WriteMoves(log, {{S, u"x^cv++ycv++", u"x.ycv++"}});
  }
  // Read by its own name, because Bytes() reads the file of the day before.
  const std::string second = ReadBytes(InLog(u"2017-11-14처리결과.Log"));

  const UndoPlan in_order = PlanUndo(std::vector<LogSource>{{u"13", first}, {u"14", second}});
  ASSERT_EQ(in_order.folders.size(), 1u);
  // The second log's move starts from the name the first log's move ended on, so the two join into
  // one chain across the files and are taken back from its end.
  EXPECT_EQ(in_order.folders[0].moves.ToVector(),
            (std::vector<PlannedMove>{{u"x.ycv++", u"x^cv++ycv++"}, {u"x^cv++ycv++", u"x.cv++y"}}));
  ASSERT_EQ(in_order.refused.size(), 2u);
  EXPECT_EQ(in_order.refused[0].source, u"13");
  EXPECT_EQ(in_order.refused[0].line, 4);
  EXPECT_EQ(in_order.refused[1].source, u"14");
  EXPECT_EQ(in_order.refused[1].line, 3);
  EXPECT_EQ(in_order.records_read, 4);

  // The other way round the second file's move comes first, and the two
  // are two files' moves.
  const UndoPlan reversed = PlanUndo(std::vector<LogSource>{{u"14", second}, {u"13", first}});
  // Read in this order, the first record leads from "x^cv++ycv++" to "x.ycv++", so by the time the
  // second moves a file to "x^cv++ycv++" no chain holds that name and nothing is refused for it.
  // The planned moves come out in the opposite order, which is why callers must give the logs
  // oldest first.
  ASSERT_EQ(reversed.folders.size(), 1u);
  EXPECT_EQ(reversed.folders[0].moves.ToVector(),
            (std::vector<PlannedMove>{{u"x^cv++ycv++", u"x.cv++y"}, {u"x.ycv++", u"x^cv++ycv++"}}));
  EXPECT_EQ(reversed.refused[0].source, u"14");
}

// A slice plans only its block's records from its first record on, and its
// log is judged whole all the same.
TEST_F(UndoPlanTest, ASlicePlansOnlyItsRecordsButItsLogIsJudgedWhole) {
  {
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, u"a.txt", u"a^txtcv++"}});
  }
  {
    // A second log on the same day adds a header block to the same file. This is block 1, with
    // b.txt as its record 0 and c.txt as its record 1.
    TLogFile log(lgInfomation, kProcessingSuffix, Env());
    WriteMoves(log, {{S, u"b.txt", u"b^txtcv++"}, {S, u"c.txt", u"c^txtcv++"}});
  }
  const std::u16string path = InLog(u"2017-11-13처리결과.Log").u16string();
  // Both indexes count from 0, so this is the second header block from its second record on, which
  // leaves out a.txt and b.txt.
  const UndoPlan plan = PlanUndoSlices({LogSlice{path, 1, 1}});
  EXPECT_TRUE(plan.AllProcessingLogs());
  ASSERT_EQ(plan.folders.size(), 1u);
  EXPECT_EQ(plan.folders[0].moves.ToVector(), (std::vector<PlannedMove>{{u"c^txtcv++", u"c.txt"}}));
  // Moves outside the slice are not counted either, although their lines are read in order to
  // judge the log.
  EXPECT_EQ(plan.moves_read, 1);

  EXPECT_EQ(PlanUndoSlices({LogSlice{path, 0, 0}}).MoveCount(), 1);
  EXPECT_EQ(PlanUndoSlices({LogSlice{path, 2, 0}}).MoveCount(), 0) << "no such block";

  // The added line has the form of a record, but its field is none of the three a processing log
  // holds. The rest of the file is kept, so the slice that gave a move above now gives none on
  // account of this line alone.
  WriteBytes(InLog(u"2017-11-13처리결과.Log"),
             ReadBytes(InLog(u"2017-11-13처리결과.Log")) +
                 "[10:00:00 000]I:TForm1              :a line of the general log\r\n");
  const UndoPlan judged = PlanUndoSlices({LogSlice{path, 1, 1}});
  EXPECT_FALSE(judged.AllProcessingLogs());
  EXPECT_EQ(judged.MoveCount(), 0);
}

}  // namespace
}  // namespace morwick::logtest
