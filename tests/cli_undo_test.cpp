// morwick-cli undo as a process on real temporary trees: a transform undone
// gives back every name byte for byte; an undo over a changed store does
// only what is safe; records that no run could have written are reported
// and never followed; --last finds the last run of the day logs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/text.h"
#include "tests/cli_process.h"
#include "tests/cli_tree.h"

namespace morwick::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int CountEndingWith(const std::vector<std::string>& lines, const std::string& end) {
  int count = 0;
  for (const std::string& line : lines) count += EndsWith(line, end) ? 1 : 0;
  return count;
}

// Whether the logs' encoding holds `utf8` exactly: on Windows code page
// 1252 holds no Hangul, so a Korean name is logged with "?" and its record
// cannot be undone.
bool LogHolds(const std::string& utf8) {
  return platform::LogEncodingHolds(platform::FromUtf8(utf8));
}

class CliUndoTest : public ::testing::Test {
 protected:
  std::string S(const std::string& relative = "") const {
    return tree_.Path(relative.empty() ? "store" : "store/" + relative);
  }
  std::string Logs() const { return tree_.Path("logs"); }

  CliResult Transform(const std::string& folder) {
    return RunCli({"transform", "--yes", "--log-dir", Logs(), folder});
  }
  // undo with `args` after the command and the log folder, acting in
  // `folders` (the store).
  CliResult Undo(std::vector<std::string> args, std::vector<std::string> folders = {}) {
    std::vector<std::string> all = {"undo", "--yes", "--log-dir", Logs()};
    all.insert(all.end(), args.begin(), args.end());
    if (folders.empty()) folders.push_back(S());
    all.push_back("--");
    all.insert(all.end(), folders.begin(), folders.end());
    return RunCli(all);
  }
  // Today's processing-result log in logs/.
  std::string ProcessingLog() const {
    for (const std::string& file : DayLogFiles(Logs())) {
      if (EndsWith(file, "처리결과.Log")) return file;
    }
    ADD_FAILURE() << "no processing log in " << Logs();
    return "";
  }
  void WriteLog(const std::string& relative, const std::vector<std::string>& records) {
    std::string bytes =
        std::string(88, '*') + "\r\n[09:00:00 000] Application Log(Pid:42)(Ver )\r\n";
    for (const std::string& record : records) bytes += record + "\r\n";
    tree_.WriteFile(relative, bytes);
  }

  TempFolder tree_;
};

// Names a transform changes in ways its restore would not put back, Korean
// names, and (POSIX) names that are not UTF-8 or hold line breaks and the
// record's own separator: the undo puts back each exactly.
TEST_F(CliUndoTest, TransformThenUndoGivesBackEveryNameByteForByte) {
  std::vector<std::string> names = {"report.docx", "a.b^c",     "x.cv++y",  "note^cv++.txt",
                                    "README",      "보고서.hwp", "sub/이미지.JPG", "sub/t.tar.gz"};
#ifndef _WIN32
  for (const char* name : {"bad\xff\xfe.txt", "two\nlines.txt", "cr\r\nlf.doc", "a] >> [b.txt"}) {
    names.push_back(name);
  }
#endif
  for (const std::string& name : names) tree_.WriteFile("store/" + name, name);
  const std::set<std::string> before = tree_.Snapshot("store");
  ASSERT_EQ(Transform(S()).status, 0);
  const std::set<std::string> transformed = tree_.Snapshot("store");
  ASSERT_NE(transformed, before);

  // Where the logs cannot hold Hangul, the two Korean records are reported
  // and the dry run and the undo say so in their status.
  const bool korean_held = LogHolds("보고서");
  const CliResult dry = Undo({"--dry-run", "--log", ProcessingLog()});
  EXPECT_EQ(dry.status, korean_held ? 0 : 1) << dry.err;
  EXPECT_EQ(tree_.Snapshot("store"), transformed);

  const CliResult undo = Undo({"--log", ProcessingLog()});
  EXPECT_EQ(undo.status, korean_held ? 0 : 1) << undo.err;
  // The dry run's lines are the undo's, each move with its new name (the
  // name the transform found) beside it; a name may hold a line break, so
  // the outputs are compared whole.
  std::string dry_without_names = dry.out;
  for (const std::string& name : names) {
    const std::string beside = " -> " + name.substr(name.rfind('/') + 1);
    for (std::size_t at = dry_without_names.find(beside); at != std::string::npos;
         at = dry_without_names.find(beside)) {
      dry_without_names.erase(at, beside.size());
    }
  }
  EXPECT_EQ(undo.out, dry_without_names);
  EXPECT_NE(undo.out, dry.out) << "the dry run showed no new name";
  if (korean_held) {
    EXPECT_EQ(tree_.Snapshot("store"), before);
  } else {
    // The two Korean records hold "?" in place of the Hangul: reported.
    EXPECT_EQ(tree_.Snapshot("store").count("report.docx"), 1u);
    EXPECT_THAT(undo.err, HasSubstr("not undone"));
  }
  for (const std::string& name : names) {
    if (tree_.Exists("store/" + name)) {
      EXPECT_EQ(tree_.ReadFile("store/" + name), name);
    }
  }

  // The log now holds the undo's own records too: nothing is left to do.
  const CliResult again = Undo({"--log", ProcessingLog()});
  EXPECT_THAT(again.err, HasSubstr("nothing to undo"));
  EXPECT_EQ(again.status, korean_held ? 0 : 1) << again.err;
  EXPECT_EQ(tree_.Snapshot("store").count("report.docx"), 1u);
  if (korean_held) {
    EXPECT_EQ(tree_.Snapshot("store"), before);
  }
}

// --last takes the last run of the day logs, and an undo is a run of its
// own: undoing it gives back the transformed state.
TEST_F(CliUndoTest, LastUndoesTheLastRunOfTheDayAndAnUndoCanBeUndone) {
  tree_.WriteFile("store/first/a.txt");
  tree_.WriteFile("store/second/b.doc");
  tree_.WriteFile("store/second/c.pdf");
  ASSERT_EQ(Transform(S("first")).status, 0);
  ASSERT_EQ(Transform(S("second")).status, 0);

  const CliResult undo = Undo({"--last"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.err, HasSubstr("2 moves, to undo in 1 folders"));
  EXPECT_THAT(undo.err, HasSubstr(S("second")));
  EXPECT_EQ(tree_.Snapshot("store"),
            (std::set<std::string>{"first/", "first/a^txtcv++", "second/", "second/b.doc",
                                   "second/c.pdf"}));
  EXPECT_EQ(CountEndingWith(undo.lines, "2건 되돌림처리"), 1);

  const CliResult redo = Undo({"--last"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(tree_.Snapshot("store"),
            (std::set<std::string>{"first/", "first/a^txtcv++", "second/", "second/b^doccv++",
                                   "second/c^pdfcv++"}));
}

// Since the transform, one file was moved away by hand and a new file took
// another's old name: the first is skipped, the second fails and keeps its
// name, the rest go back, and the exit status says a move failed.
TEST_F(CliUndoTest, AnUndoOverAChangedStoreDoesOnlyWhatIsSafe) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree_.WriteFile(std::string("store/") + name);
  ASSERT_EQ(Transform(S()).status, 0);
  tree_.WriteFile("elsewhere/keep");
  std::filesystem::rename(FromBytes(S("a^txtcv++")), FromBytes(tree_.Path("elsewhere/a^txtcv++")));
  tree_.WriteFile("store/b.txt", "new file");

  const CliResult undo = Undo({"--log", ProcessingLog()});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"b.txt", "b^txtcv++", "c.txt"}));
  EXPECT_EQ(tree_.ReadFile("store/b.txt"), "new file");
  EXPECT_THAT(undo.lines, ::testing::Contains(S("a^txtcv++") + " - SKIP"));
  EXPECT_THAT(undo.lines, ::testing::Contains(S("b^txtcv++") + " - FAIL"));
  EXPECT_THAT(undo.err, HasSubstr("moved 1, failed 1, skipped 1"));
}

// A name the logs' code page cannot hold is logged with "?" in place of the
// character it lacks, never with a look-alike that spells the name of
// another file: the server's own "cafe^txtcv++" is not what the record of
// "café.txt" names, and the undo leaves it alone and refuses that record.
// Code page 949 lacks "é", neither 949 nor 1252 has "ā"; a name the logs
// hold (every name on POSIX) is undone.
TEST_F(CliUndoTest, ANameTheLogCannotHoldNeverNamesALookAlikeFile) {
  struct Case {
    std::string name, transformed, look_alike;
    bool held_in_1252, held_in_949;
  };
  const std::vector<Case> cases = {{"café.txt", "café^txtcv++", "cafe^txtcv++", true, false},
                                   {"bār.txt", "bār^txtcv++", "bar^txtcv++", false, false}};
  for (const Case& c : cases) {
    tree_.WriteFile("store/" + c.name, c.name);
    tree_.WriteFile("store/" + c.look_alike, "the server's own");
  }
  ASSERT_EQ(Transform(S()).status, 0);

  const CliResult undo = Undo({"--last"});
  std::set<std::string> expected;
  int refused = 0;
  for (const Case& c : cases) {
#ifdef _WIN32
    const unsigned code_page = GetACP();
    ASSERT_TRUE(code_page == 1252 || code_page == 949) << "no expectation for " << code_page;
    const bool held = code_page == 949 ? c.held_in_949 : c.held_in_1252;
#else
    const bool held = true;
#endif
    expected.insert(c.look_alike);
    expected.insert(held ? c.name : c.transformed);
    refused += held ? 0 : 1;
    EXPECT_EQ(tree_.ReadFile("store/" + c.look_alike), "the server's own") << c.look_alike;
  }
  EXPECT_EQ(tree_.Snapshot("store"), expected);
  int not_held = 0;
  for (std::size_t at = undo.err.find("not held exactly"); at != std::string::npos;
       at = undo.err.find("not held exactly", at + 1)) {
    ++not_held;
  }
  EXPECT_EQ(not_held, refused) << undo.err;
  EXPECT_EQ(undo.status, refused > 0 ? 1 : 0) << undo.err;
}

// A log can be written by anyone, and a file name may hold a line break and
// a record of its own. Only a move inside one folder between two names the
// name scheme relates is undone; anything else, and a record cut short, is
// reported and left alone.
TEST_F(CliUndoTest, RecordsNoRunCouldHaveWrittenAreReportedAndNeverFollowed) {
  tree_.WriteFile("store/secret.txt", "secret");
  tree_.WriteFile("store/good^txtcv++", "good");
  tree_.WriteFile("other/x", "x");
  const std::string d(kDelimiter);
  const std::string succ = "[10:00:00 000]I:SUCC                :";
  WriteLog("forged.Log",
           {succ + "[" + S("good.txt") + "] >> [" + S("good^txtcv++") + "]",
            // into another folder
            succ + "[" + tree_.Path("other") + d + "secret.txt] >> [" + S("secret.txt") + "]",
            // to a name the scheme does not relate
            succ + "[" + S("pwned") + "] >> [" + S("secret.txt") + "]",
            // cut short: the file ends inside it
            succ + "[" + S("x.txt") + "] >> [" + S("x")});
  std::string bytes = tree_.ReadFile("forged.Log");
  tree_.WriteFile("forged.Log", bytes.substr(0, bytes.size() - 2));

  const CliResult undo = Undo({"--log", tree_.Path("forged.Log")});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"good.txt", "secret.txt"}));
  EXPECT_EQ(tree_.ReadFile("store/secret.txt"), "secret");
  EXPECT_EQ(tree_.Snapshot("other"), std::set<std::string>{"x"});
  std::vector<std::string> refusals;
  for (std::size_t at = undo.err.find("not undone: "); at != std::string::npos;
       at = undo.err.find("not undone: ", at + 1)) {
    refusals.push_back(undo.err.substr(at, undo.err.find('\n', at) - at));
  }
  EXPECT_EQ(refusals.size(), 3u) << undo.err;
  EXPECT_THAT(undo.err, HasSubstr("not undone 3"));
}

// A killed undo leaves some files back and its own records of them; the
// same undo again puts back the rest.
TEST_F(CliUndoTest, AKilledUndoRerunFinishes) {
  // Enough lines to fill the pipe the test stops reading: the tool waits
  // there, mid-run, until it is killed.
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) tree_.WriteFile("store/f" + std::to_string(i) + ".dat");
  const std::set<std::string> before = tree_.Snapshot("store");
  ASSERT_EQ(Transform(S()).status, 0);
  const std::string log = ProcessingLog();
  {
    CliProcess killed({"undo", "--yes", "--log-dir", Logs(), "--log", log, S()});
    ASSERT_TRUE(killed.WaitForStdoutLines(50, std::chrono::seconds(60))) << killed.err();
  }  // killed here, mid-run
  ASSERT_NE(tree_.Snapshot("store"), before);

  const CliResult rerun = Undo({"--log", log});
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(tree_.Snapshot("store"), before);
  // Only a file moved in the instant before the kill, without its record,
  // is planned again and found gone.
  EXPECT_THAT(rerun.err, ContainsPattern("skipped [01],"));
}

// undo acts only in the folders it is given: a record of another folder,
// however it got into the log, is reported and left alone.
TEST_F(CliUndoTest, ActsOnlyInTheFoldersNamed) {
  tree_.WriteFile("store/a/one.txt");
  tree_.WriteFile("store/b/two.txt");
  ASSERT_EQ(Transform(S()).status, 0);

  const CliResult undo = Undo({"--log", ProcessingLog()}, {S("a")});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(tree_.Snapshot("store"),
            (std::set<std::string>{"a/", "a/one.txt", "b/", "b/two^txtcv++"}));
  EXPECT_THAT(undo.err, HasSubstr("not undone: 1 move in " + S("b") + std::string(kDelimiter) +
                                  ": outside the folders named"));
  EXPECT_THAT(undo.err, HasSubstr("not undone 1"));
}

// The same log named twice, once in another spelling, is read once: its
// records are not reported as undone already.
TEST_F(CliUndoTest, TheSameLogNamedTwiceIsReadOnce) {
  tree_.WriteFile("store/a.txt");
  const std::set<std::string> before = tree_.Snapshot("store");
  ASSERT_EQ(Transform(S()).status, 0);
  const std::string log = ProcessingLog();
  const std::size_t name_at = log.find_last_of(kDelimiter);
  const std::string respelled =
      log.substr(0, name_at) + std::string(kDelimiter) + "." + log.substr(name_at);

  const CliResult undo = Undo({"--log", log, "--log", respelled, "--log", log});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.err, Not(HasSubstr("not undone")));
  EXPECT_EQ(tree_.Snapshot("store"), before);
}

// --last goes by the logs' structure, not their stamps: the records of a
// run whose clock was set back (here, every record stamped before the
// run's start) are still the run's.
TEST_F(CliUndoTest, LastIgnoresTheStampsOfTheRecords) {
  tree_.WriteFile("store/first/a.txt");
  tree_.WriteFile("store/second/b.txt");
  tree_.WriteFile("store/second/c.txt");
  ASSERT_EQ(Transform(S("first")).status, 0);
  ASSERT_EQ(Transform(S("second")).status, 0);
  std::string bytes = ReadBytes(FromBytes(ProcessingLog()));
  const std::size_t last_block = bytes.rfind("Application Log");
  ASSERT_NE(last_block, std::string::npos);
  const std::regex stamp("\r\n\\[[0-9][0-9].[0-9][0-9].[0-9][0-9] [0-9]{3}\\]");
  bytes = bytes.substr(0, last_block) +
          std::regex_replace(bytes.substr(last_block), stamp, "\r\n[00:00:00 000]");
  WriteBytes(FromBytes(ProcessingLog()), bytes);

  const CliResult undo = Undo({"--last"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"first/", "first/a^txtcv++",
                                                            "second/", "second/b.txt",
                                                            "second/c.txt"}));
}

#ifndef _WIN32
// Folders named so that a record of one of their files reads back as a
// record of its own, of a move in a folder outside the store: the undo
// never follows it, and --last, whose logs then hold records that are not
// the run's, names the log to use instead.
TEST_F(CliUndoTest, FolderNamesThatForgeARecordReachNothingOutside) {
  tree_.WriteFile("outside/important.conf", "config");
  const std::string out = tree_.Path("outside");
  const std::string forged_stamp = "\r\n[23:59:59 999]I:SUCC                :[";
  const std::string folder =
      "store/e" + forged_stamp + out + "/important^confcv++] >> [" + out;
  tree_.WriteFile(folder + "/important.conf]" + forged_stamp + "z.txt", "bait");
  ASSERT_EQ(Transform(S()).status, 0);

  const CliResult last = Undo({"--last"});
  EXPECT_EQ(last.status, 2) << last.err;
  EXPECT_THAT(last.err, HasSubstr("cannot tell which records are the last run's"));
  EXPECT_THAT(last.err, HasSubstr("--log"));

  const CliResult undo = Undo({"--log", ProcessingLog()});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_THAT(undo.err, HasSubstr("in " + out + "/: outside the folders named"));
  EXPECT_EQ(tree_.Snapshot("outside"), std::set<std::string>{"important.conf"});
  EXPECT_EQ(tree_.ReadFile("outside/important.conf"), "config");
}

// A folder of the store replaced by a link to a folder outside it, between
// a run and its undo: nothing is followed through the link.
TEST_F(CliUndoTest, AFolderReplacedByALinkIsNotFollowed) {
  tree_.WriteFile("store/d/x^txtcv++", "store file");
  ASSERT_EQ(RunCli({"restore", "--yes", "--log-dir", Logs(), S("d")}).status, 0);
  tree_.WriteFile("outside/x.txt", "outside file");
  std::filesystem::rename(FromBytes(S("d")), FromBytes(tree_.Path("moved-d")));
  tree_.MakeLink("../outside", "store/d");

  const CliResult undo = Undo({"--last"});
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_THAT(undo.err, HasSubstr("reached through a link"));
  EXPECT_EQ(tree_.Snapshot("outside"), std::set<std::string>{"x.txt"});
  EXPECT_EQ(tree_.ReadFile("outside/x.txt"), "outside file");
}
#endif

// Only processing-result logs are undone: any other file named by --log
// refuses the whole undo, naming the file, and nothing is renamed. A log
// of header blocks alone has nothing to undo.
TEST_F(CliUndoTest, AFileThatIsNoProcessingLogIsRefusedAndNothingRenamed) {
  tree_.WriteFile("store/a.txt");
  ASSERT_EQ(Transform(S()).status, 0);
  const std::set<std::string> transformed = tree_.Snapshot("store");
  std::string general;
  for (const std::string& file : DayLogFiles(Logs())) {
    if (!EndsWith(file, "처리결과.Log")) general = file;
  }
  ASSERT_FALSE(general.empty());
  std::string lf_ends = ReadBytes(FromBytes(ProcessingLog()));
  for (std::size_t at = lf_ends.find("\r\n"); at != std::string::npos; at = lf_ends.find("\r\n", at)) {
    lf_ends.erase(at, 1);
  }
  tree_.WriteFile("lf.Log", lf_ends);
  tree_.WriteFile("passwd", "root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/:/sbin/nologin\n");
  constexpr char kElfStart[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0";
  tree_.WriteFile("binary", std::string(kElfStart, sizeof kElfStart - 1));

  for (const std::string& file : {general, tree_.Path("lf.Log"), tree_.Path("passwd"),
                                  tree_.Path("binary")}) {
    const CliResult undo = Undo({"--log", ProcessingLog(), "--log", file});
    EXPECT_EQ(undo.status, 2) << file << "\n" << undo.err;
    EXPECT_THAT(undo.err, HasSubstr(file + " is not a processing-result log"));
    EXPECT_THAT(undo.err, HasSubstr("nothing renamed"));
    EXPECT_EQ(tree_.Snapshot("store"), transformed) << file;
  }

  WriteLog("headers-only.Log", {});
  const CliResult empty = Undo({"--log", tree_.Path("headers-only.Log")});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_THAT(empty.err, HasSubstr("nothing to undo"));
}

// A record longer than any path the system allows is refused without
// being echoed whole: the report stays a line an operator can read.
TEST_F(CliUndoTest, ARecordTooLongForAnyPathIsRefusedAndNotEchoedWhole) {
  tree_.MakeFolder("store");
  const std::string succ = "[10:00:00 000]I:SUCC                :";
  const std::string long_name(200000, 'x');
  WriteLog("long.Log", {succ + "[" + S(long_name + ".txt") + "] >> [" + S(long_name + "^txtcv++") + "]"});
  const CliResult undo = Undo({"--log", tree_.Path("long.Log")});
  EXPECT_EQ(undo.status, 1) << undo.err.substr(0, 2000);
  EXPECT_THAT(undo.err, HasSubstr("not undone"));
  EXPECT_LT(undo.err.size(), 2000u);
}

TEST_F(CliUndoTest, RefusesAMissingLogAndAnEmptyCommand) {
  tree_.MakeFolder("store");
  const CliResult missing = Undo({"--log", tree_.Path("no-such.Log")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("cannot read the processing log"));
  const CliResult nothing = RunCli({"undo", "--yes", S()});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_THAT(nothing.err, HasSubstr("no --log PROCESSING_LOG given"));
  const CliResult no_folder = RunCli({"undo", "--yes", "--last"});
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_THAT(no_folder.err, HasSubstr("no FOLDER given"));
  const CliResult bad_folder = Undo({"--last"}, {tree_.Path("no-such-folder")});
  EXPECT_EQ(bad_folder.status, 2);
  EXPECT_THAT(bad_folder.err, HasSubstr("no such folder"));
  const CliResult no_run = Undo({"--last"});
  EXPECT_EQ(no_run.status, 2);
  EXPECT_THAT(no_run.err, HasSubstr("no run is recorded"));
}

}  // namespace
}  // namespace morwick::testing
