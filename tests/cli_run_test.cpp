// morwick-cli as a process on real temporary trees: what it renames, what it
// prints, what it writes to the two day logs, and how it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"
#ifdef _WIN32
#include "platform/testing/win32_calls.h"
#endif

namespace morwick::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

// One folder's part of the activity lines: its path line, its file lines in
// the file system's order (compared as a set), its count line.
struct Block {
  std::string folder;
  std::vector<std::string> files;
  std::string count;
};

// Checks `lines` against "작업시작" followed by `blocks` in list order.
void ExpectActivity(const std::vector<std::string>& lines, const std::vector<Block>& blocks) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "작업시작");
  std::size_t at = 1;
  for (const Block& block : blocks) {
    ASSERT_LT(at, lines.size()) << "missing block " << block.folder;
    EXPECT_EQ(lines[at++], block.folder);
    ASSERT_LE(at + block.files.size() + 1, lines.size()) << "short block " << block.folder;
    std::vector<std::string> files(lines.begin() + at, lines.begin() + at + block.files.size());
    EXPECT_THAT(files, UnorderedElementsAreArray(block.files)) << "in " << block.folder;
    at += block.files.size();
    EXPECT_EQ(lines[at++], block.count);
  }
  EXPECT_EQ(at, lines.size()) << "extra lines after the last block";
}

// `text` as a regular expression that matches it alone.
std::string Literal(const std::string& text) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string pattern;
  for (const char c : text) {
    if (special.find(c) != std::string::npos) pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

// The lines a transform prints before it starts, for `files` plain files in
// `folders` folders of which `renames` are renamed and none lossy nor
// failing; each ended by `end`.
std::string BeforeTransform(int renames, int files, int folders, std::string_view end) {
  return "morwick-cli: the transform will rename " + std::to_string(renames) + " of " +
         std::to_string(files) + " files in " + std::to_string(folders) +
         " folders; 0 of them lossy \\(a restore gives another name\\)" + std::string(end) +
         "morwick-cli: no move will fail" + std::string(end);
}

class CliRunTest : public ::testing::Test {
 protected:
  // The line after the summary that names the two day logs in logs/.
  // The end of a real run's summary line: the folder it wrote its logs to.
  std::string LogFolderSuffix() const {
    return "; logs in " + Literal(Logs() + std::string(kDelimiter));
  }
  std::string LogsLine() const {
    const std::string folder = Literal(Logs() + std::string(kDelimiter));
    return "morwick-cli: logs: " + folder + "[0-9]{4}-[0-9]{2}-[0-9]{2}\\.Log and " + folder +
           "[0-9]{4}-[0-9]{2}-[0-9]{2}처리결과\\.Log";
  }
  // store/ holds the files, logs/ the day logs; the tree is a chain of
  // folders so that the folder list's order is known.
  void MakeStore() {
    for (const char* name : {"report.docx", "a.tar.gz", "README", "done^txtcv++", ".hidden.txt",
                             "sub/photo.JPG", "sub/deeper/x.txt", ".hid/inner.txt"}) {
      tree_.WriteFile(std::string("store/") + name);
    }
    tree_.Hide("store/.hidden.txt");
    tree_.Hide("store/.hid");
  }
  // The full path of `relative` in store/, with the platform's delimiters;
  // a trailing "/" stands for a trailing delimiter.
  std::string S(const std::string& relative = "") const {
    return tree_.Path(relative.empty() ? "store" : "store/" + relative);
  }
  // store/ as the tool prints a folder line.
  std::string Folder() const { return S() + std::string(kDelimiter); }
  std::string Logs() const { return tree_.Path("logs"); }
  CliResult Run(const std::string& command, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {command, "--yes", "--log-dir", Logs()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(S());
    return RunCli(args);
  }

  TempFolder tree_;
};

TEST_F(CliRunTest, TransformRenamesEveryListedFileAndPrintsTheActivityLines) {
  MakeStore();
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 0) << result.err;

  EXPECT_EQ(tree_.Snapshot("store"),
            (std::set<std::string>{"report^docxcv++", "a.tar^gzcv++", "README", "done^txtcv++",
                                   ".hidden.txt", ".hid/", ".hid/inner.txt", "sub/",
                                   "sub/photo^JPGcv++", "sub/deeper/", "sub/deeper/x^txtcv++"}));
  ExpectActivity(
      result.lines,
      {{Folder(),
        {S("report.docx"), S("a.tar.gz"), S("README") + " - SKIP", S("done^txtcv++") + " - SKIP"},
        "2건 변형처리"},
       {S("sub/"), {S("sub/photo.JPG")}, "1건 변형처리"},
       {S("sub/deeper/"), {S("sub/deeper/x.txt")}, "1건 변형처리"}});
  // Standard error is no terminal: the counts before the run, the summary
  // line with the log folder, the day logs, and nothing else.
  EXPECT_THAT(result.err,
              MatchesPattern(BeforeTransform(4, 6, 3, kLineEnd) +
                             "morwick-cli: moved 4, failed 0, skipped 2, [0-9]+\\.[0-9]+ s" +
                             LogFolderSuffix() + std::string(kLineEnd) + LogsLine() +
                             std::string(kLineEnd)));
}

TEST_F(CliRunTest, RestoreAfterTransformGivesTheNamesBack) {
  MakeStore();
  ASSERT_EQ(Run("transform").status, 0);
  CliResult result = Run("restore");
  EXPECT_EQ(result.status, 0) << result.err;

  // done^txtcv++ was transformed before the runs; restore maps it as well.
  EXPECT_EQ(tree_.Snapshot("store"),
            (std::set<std::string>{"report.docx", "a.tar.gz", "README", "done.txt", ".hidden.txt",
                                   ".hid/", ".hid/inner.txt", "sub/", "sub/photo.JPG",
                                   "sub/deeper/", "sub/deeper/x.txt"}));
  ExpectActivity(
      result.lines,
      {{Folder(),
        {S("report^docxcv++"), S("a.tar^gzcv++"), S("README") + " - SKIP", S("done^txtcv++")},
        "3건 복원처리"},
       {S("sub/"), {S("sub/photo^JPGcv++")}, "1건 복원처리"},
       {S("sub/deeper/"), {S("sub/deeper/x^txtcv++")}, "1건 복원처리"}});
}

// The processing-result log holds one record per file in the run's order;
// the general log holds a copy of every activity line, sent by the tool.
TEST_F(CliRunTest, DayLogsHoldOneRecordPerFileAndACopyOfEveryLine) {
  MakeStore();
  const std::map<std::string, std::string> transformed = {
      {S("report.docx"), S("report^docxcv++")},
      {S("a.tar.gz"), S("a.tar^gzcv++")},
      {S("sub/photo.JPG"), S("sub/photo^JPGcv++")},
      {S("sub/deeper/x.txt"), S("sub/deeper/x^txtcv++")}};
  CliResult result = Run("transform");
  ASSERT_EQ(result.status, 0) << result.err;
  DayLogs logs = ReadDayLogs(Logs());

  std::vector<std::string> expected_processing;
  std::vector<std::string> expected_general;
  for (const std::string& line : result.lines) {
    expected_general.push_back(Record('I', "TMorwickCli", line));
    auto moved = transformed.find(line);
    if (moved != transformed.end()) {
      expected_processing.push_back(
          Record('I', "SUCC", "[" + moved->first + "] >> [" + moved->second + "]"));
    } else if (line.size() > 7 && line.compare(line.size() - 7, 7, " - SKIP") == 0) {
      expected_processing.push_back(Record('I', "SIIP", line.substr(0, line.size() - 7)));
    }
  }
  EXPECT_EQ(expected_processing.size(), 6u);
  EXPECT_THAT(WithoutStamps(logs.processing), ElementsAreArray(expected_processing));
  EXPECT_THAT(WithoutStamps(logs.general), ElementsAreArray(expected_general));
  EXPECT_EQ(logs.processing_headers, 1);
  EXPECT_EQ(logs.general_headers, 1);
  for (const std::string& line : logs.general) {
    EXPECT_THAT(line, ContainsPattern("^\\[[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}\\]I:"));
  }
}

// The restore run's reverse mapping records each mapped name in the general
// log just before the file's own activity line.
TEST_F(CliRunTest, RestoreRecordsEachMappedNameBeforeItsLine) {
  tree_.WriteFile("store/report^docxcv++");
  tree_.WriteFile("store/keep.txt");
  CliResult result = Run("restore");
  ASSERT_EQ(result.status, 0) << result.err;
  DayLogs logs = ReadDayLogs(Logs());
  std::vector<std::string> expected;
  for (const std::string& line : result.lines) {
    if (line == S("report^docxcv++")) {
      expected.push_back(Record('I', "", "[report^docxcv++] > {report.docx]"));
    }
    expected.push_back(Record('I', "TMorwickCli", line));
  }
  EXPECT_THAT(WithoutStamps(logs.general), ElementsAreArray(expected));
  EXPECT_THAT(
      WithoutStamps(logs.processing),
      UnorderedElementsAreArray(
          {Record('I', "SUCC", "[" + S("report^docxcv++") + "] >> [" + S("report.docx") + "]"),
           Record('I', "SIIP", S("keep.txt"))}));
}

TEST_F(CliRunTest, ATakenNameFailsTheMoveKeepsBothFilesAndExitsWithOne) {
  tree_.WriteFile("store/clash.txt");
  tree_.WriteFile("store/clash^txtcv++");
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"clash.txt", "clash^txtcv++"}));
  ExpectActivity(
      result.lines,
      {{Folder(), {S("clash.txt") + " - FAIL", S("clash^txtcv++") + " - SKIP"}, "0건 변형처리"}});
  EXPECT_THAT(WithoutStamps(ReadDayLogs(Logs()).processing),
              ::testing::Contains(Record('I', "FAIL", S("clash.txt"))));
  EXPECT_THAT(result.err, HasSubstr("moved 0, failed 1, skipped 1"));
}

TEST_F(CliRunTest, QuietPrintsNothingButStillLogsEveryLine) {
  tree_.WriteFile("store/a.txt");
  CliResult result = Run("transform", {"-q"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_EQ(tree_.Snapshot("store"), std::set<std::string>{"a^txtcv++"});
  EXPECT_THAT(
      WithoutStamps(ReadDayLogs(Logs()).general),
      ElementsAreArray(
          {Record('I', "TMorwickCli", "작업시작"), Record('I', "TMorwickCli", Folder()),
           Record('I', "TMorwickCli", S("a.txt")), Record('I', "TMorwickCli", "1건 변형처리")}));
}

// A name keeps its characters (on POSIX its bytes, when they are not UTF-8)
// on disk and in the lines printed; the processing log holds it in the log's
// own encoding, which on Windows may not hold every character.
struct NameCase {
  const char* label;
  std::string name;
  std::string transformed;
  bool posix_only;  // names are bytes only on POSIX
};
void PrintTo(const NameCase& row, std::ostream* os) { *os << row.label; }

class CliNameTest : public CliRunTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CliNameTest, KeepsItsCharacters) {
  const NameCase& row = GetParam();
#ifdef _WIN32
  if (row.posix_only) GTEST_SKIP() << "POSIX only: a Windows name is UTF-16, never bytes";
#endif
  tree_.WriteFile("store/" + row.name);
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree_.Snapshot("store"), std::set<std::string>{row.transformed});
  EXPECT_THAT(result.lines, ::testing::Contains(S(row.name)));
  EXPECT_THAT(WithoutStamps(ReadDayLogs(Logs()).processing),
              ElementsAreArray(
                  {Record('I', "SUCC", "[" + S(row.name) + "] >> [" + S(row.transformed) + "]")}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliNameTest,
    ::testing::Values(NameCase{"Korean", "보고서.hwp", "보고서^hwpcv++", false},
                      NameCase{"NotUtf8", "\xff\xfe.bin", "\xff\xfe^bincv++", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Several FOLDER arguments enter one list; a folder already listed (here as
// a subfolder of the first) is not walked again. Each argument reaches the
// tool as given: a blank, Korean, a trailing delimiter.
TEST_F(CliRunTest, SeveralFoldersShareOneListWithoutDuplicates) {
  tree_.WriteFile("store/a.txt");
  tree_.WriteFile("store/sub/b.txt");
  tree_.WriteFile("다른 폴더/c.txt");
  CliResult result =
      RunCli({"transform", "--yes", "--log-dir", Logs(), S(), S("sub/"), tree_.Path("다른 폴더")});
  EXPECT_EQ(result.status, 0) << result.err;
  ExpectActivity(result.lines,
                 {{Folder(), {S("a.txt")}, "1건 변형처리"},
                  {S("sub/"), {S("sub/b.txt")}, "1건 변형처리"},
                  {tree_.Path("다른 폴더/"), {tree_.Path("다른 폴더/c.txt")}, "1건 변형처리"}});
}

// The log folder is the program's folder, its name up to the first ".", and
// LogFiles: "morwick-cli" has no "." (so the folder part is empty),
// "morwick-cli.exe" has one.
TEST_F(CliRunTest, WithoutLogDirTheLogsGoBesideTheExecutable) {
#ifdef _WIN32
  const std::string program = "bin/morwick-cli.exe", log_folder = "bin/morwick-cli/LogFiles";
#else
  const std::string program = "bin/morwick-cli", log_folder = "bin/LogFiles";
#endif
  tree_.MakeFolder("bin");
  fs::copy_file(FromBytes(CliPath()), FromBytes(tree_.Path(program)));
  tree_.WriteFile("store/a.txt");
  CliProcess::Options options;
  options.executable = tree_.Path(program);
  CliProcess process({"transform", "--yes", S()}, options);
  EXPECT_EQ(process.Wait(), 0) << process.err();
  DayLogs logs = ReadDayLogs(tree_.Path(log_folder));
  EXPECT_EQ(logs.general.size(), 4u);
  EXPECT_EQ(logs.processing.size(), 1u);
  // The summary names the folder, where undo --last would look, and the
  // line after it the two day logs there, each path with one delimiter
  // between its folders.
  const std::string folder = tree_.Path(log_folder) + std::string(kDelimiter);
  EXPECT_THAT(process.err(), HasSubstr("; logs in " + folder + std::string(kLineEnd)));
  EXPECT_THAT(process.err(), HasSubstr("morwick-cli: logs: " + folder));
  EXPECT_THAT(process.err(), HasSubstr(" and " + folder));
}

// On a terminal the progress line is redrawn in place; with the activity
// lines going elsewhere nothing else touches it, so standard error holds
// drawings only, then the summary in place of the last one. On Windows the
// console draws what it is sent: the drawings went by, and the screen shows
// the summary alone.
TEST_F(CliRunTest, ProgressGoesToStandardErrorWhenItIsATerminal) {
  // The meter draws at its first tick and then at most every so often, so a
  // few files show a drawing however fast or slow the machine is; more
  // files would only make the run long on a loaded one.
  constexpr int kPerFolder = 20;
  for (const char* folder : {"store/", "store/a/", "store/b/"}) {
    for (int i = 0; i < kPerFolder; ++i) tree_.WriteFile(folder + std::to_string(i) + ".txt");
  }
  const std::string summary =
      "morwick-cli: moved " + std::to_string(3 * kPerFolder) + ", failed 0, skipped 0, [0-9.]+ s";
  CliProcess::Options options;
  options.stderr_terminal = true;
  CliProcess process({"transform", "--yes", "--log-dir", Logs(), S()}, options);
  EXPECT_EQ(process.Wait(), 0) << process.err();
  // The survey before the run counted the files: the share done and the
  // time left ("?" before the first file) are shown.
  const std::string drawing =
      "folders [1-3]/3  files [0-9]+  [0-9]+ files/s  [0-9]+% done, ([0-9]+:[0-9]{2}|\\?) left";
#ifdef _WIN32
  EXPECT_THAT(process.ConsoleStream(), ContainsPattern(drawing));
  const std::string before = BeforeTransform(3 * kPerFolder, 3 * kPerFolder, 3, "\n");
  // The summary and the logs' line name folders, so they may be wider than
  // the console and wrap: the rows joined give the lines back.
  std::string screen;
  for (const std::string& row : process.ScreenLines()) screen += row;
  EXPECT_THAT(screen, ContainsPattern(before.substr(0, before.find('\n'))));
  EXPECT_THAT(screen, HasSubstr("morwick-cli: no move will fail"));
  EXPECT_THAT(screen, ContainsPattern(summary + LogFolderSuffix()));
  EXPECT_THAT(screen, HasSubstr("morwick-cli: logs: "));
#else
  EXPECT_THAT(
      process.err(),
      MatchesPattern(BeforeTransform(3 * kPerFolder, 3 * kPerFolder, 3, "\r\n") + "(\r\x1b\\[K" +
                     drawing + ")+\r\x1b\\[K" + summary + LogFolderSuffix() + "\r\n" + LogsLine() +
                     "\r\n"));
#endif
}

// A terminal that draws no escape sequences (TERM=dumb, or no TERM at all)
// has the progress line erased with blanks, and gets no escape byte.
TEST_F(CliRunTest, ATerminalWithoutEscapeSequencesGetsNone) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: on Windows the tool erases with blanks on every console";
#else
  for (int i = 0; i < 20; ++i) tree_.WriteFile("store/" + std::to_string(i) + ".txt");
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    CliProcess::Options options;
    options.stderr_terminal = true;
    options.environment = {{"TERM", term}};
    CliProcess process({"transform", "--yes", "--log-dir", Logs(), S()}, options);
    EXPECT_EQ(process.Wait(), 0) << process.err();
    EXPECT_THAT(process.err(), HasSubstr("morwick-cli: moved 20, failed 0"));
    EXPECT_EQ(process.err().find('\x1b'), std::string::npos) << process.err();
    ASSERT_EQ(Run("restore").status, 0);
  }
#endif
}

// A name the logs' encoding cannot hold is logged as the conversion gives
// it, and the summary counts the files so logged, when there are any: on
// Windows, code page 1252 holds no Hangul (the file in the Korean folder
// counts too), 949 no "é"; POSIX's UTF-8 holds every name.
TEST_F(CliRunTest, TheSummaryCountsTheFilesLoggedInexactly) {
  for (const char* name : {"보고서.hwp", "보관함/x.txt", "café.txt", "a.txt", "README"}) {
    tree_.WriteFile(std::string("store/") + name);
  }
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 0) << result.err;
  std::string inexact;
#ifdef _WIN32
  const unsigned code_page = GetACP();
  ASSERT_TRUE(code_page == 1252 || code_page == 949) << "no expectation for " << code_page;
  inexact = code_page == 949 ? ", logged inexactly 1" : ", logged inexactly 2";
#endif
  EXPECT_THAT(result.err, MatchesPattern(BeforeTransform(4, 5, 2, kLineEnd) +
                                         "morwick-cli: moved 4, failed 0, skipped 1" + inexact +
                                         ", [0-9]+\\.[0-9]+ s" + LogFolderSuffix() +
                                         std::string(kLineEnd) + LogsLine() +
                                         std::string(kLineEnd)));
  EXPECT_EQ(WithoutStamps(ReadDayLogs(Logs()).processing).size(), 5u);
}

// ---- a second run on the same day ----------------------------------------

// While one run goes on, a second one with the same log folder starts. On
// POSIX it appends to the same day files, under a header block of its own.
// On Windows the first holds its day files open for itself (others may only
// read them), so the second cannot open its processing log: it renames
// nothing, and the first run's logs and moves are untouched.
TEST_F(CliRunTest, ASecondRunWhileTheFirstHoldsTheDayLogs) {
  constexpr int kFirstFiles = 3000;
  for (int i = 0; i < kFirstFiles; ++i) tree_.WriteFile("store/f" + std::to_string(i) + ".dat");
  tree_.WriteFile("second/a.txt");
  CliProcess::Options options;
  options.stoppable = true;
  CliProcess first({"transform", "--yes", "--log-dir", Logs(), S()}, options);
  // Its logs are open once its first line is out.
  ASSERT_TRUE(first.WaitForStdoutLines(1, std::chrono::seconds(30))) << first.err();
  CliResult second = RunCli({"transform", "--yes", "--log-dir", Logs(), tree_.Path("second")});
  ASSERT_TRUE(first.Stop(StopSignal::kInterrupt));
  const int first_status = first.Wait();

  const DayLogs logs = ReadDayLogs(Logs());
  std::set<std::string> succ_folders;  // the folders the SUCC records name
  const std::regex succ("^I:SUCC {16}:\\[(.*)\\] >> \\[.*\\]$");
  for (const std::string& record : WithoutStamps(logs.processing)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, succ)) << record;
    const std::string old_path = match[1].str();
    succ_folders.insert(old_path.substr(0, old_path.rfind(kDelimiter[0])));
  }
#ifdef _WIN32
  // Still running when the second one gave up, so it held its files then.
  EXPECT_EQ(first_status, 130) << first.err();
  EXPECT_EQ(second.status, 2);
  EXPECT_THAT(second.err, HasSubstr("cannot write the log files in " + Logs() +
                                    std::string(kDelimiter) + "; nothing renamed"));
  EXPECT_THAT(second.err, HasSubstr("is open in another program"));
  EXPECT_THAT(second.out, IsEmpty());
  EXPECT_EQ(tree_.Snapshot("second"), std::set<std::string>{"a.txt"});
  EXPECT_EQ(logs.processing_headers, 1);
  EXPECT_EQ(logs.general_headers, 1);
  EXPECT_EQ(succ_folders, std::set<std::string>{S()});
#else
  EXPECT_TRUE(first_status == 0 || first_status == 130) << first.err();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(tree_.Snapshot("second"), std::set<std::string>{"a^txtcv++"});
  EXPECT_EQ(logs.processing_headers, 2);
  EXPECT_EQ(logs.general_headers, 2);
  EXPECT_EQ(succ_folders, (std::set<std::string>{S(), tree_.Path("second")}));
#endif
  // The first run's moves each have their record, whatever the second did.
  std::size_t moved = 0;
  for (const std::string& name : tree_.Names("store")) moved += name.ends_with("^datcv++");
  std::size_t first_records = 0;
  for (const std::string& record : WithoutStamps(logs.processing)) {
    first_records += record.find("[" + S("f")) != std::string::npos;
  }
  EXPECT_EQ(first_records, moved);
}

// The same refusal, with the processing log held as a running Morwick holds
// it: the message names the file, and neither day file changes.
TEST_F(CliRunTest, AHeldProcessingLogRefusesTheRunAndNamesTheFile) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX has no share modes; a second writer appends (see above)";
#else
  tree_.WriteFile("store/a.txt");
  tree_.WriteFile("store/b.txt");
  // A first run makes today's two files.
  tree_.WriteFile("first/x.txt");
  ASSERT_EQ(RunCli({"transform", "--yes", "--log-dir", Logs(), tree_.Path("first")}).status, 0);
  const std::vector<std::string> files = DayLogFiles(Logs());
  ASSERT_EQ(files.size(), 2u);
  const std::string& processing = files[1].ends_with("처리결과.Log") ? files[1] : files[0];
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(ReadBytes(FromBytes(file)));

  HeldLogFile held(processing);
  ASSERT_TRUE(held.held());
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("; nothing renamed"));
  EXPECT_THAT(result.err, HasSubstr("today's log " + processing +
                                    " is open in another program (another "
                                    "Morwick or morwick-cli run?) or cannot be written"));
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"a.txt", "b.txt"}));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(ReadBytes(FromBytes(files[i])), before[i]) << files[i];
  }
#endif
}

// ---- --jobs: folders side by side ---------------------------------------

class CliJobsTest : public CliRunTest {
 protected:
  static constexpr int kFolders = 12;
  static constexpr int kFiles = 15;
  // `root`/f0 .. f11, each with its files, one of f5's new names taken.
  void MakeTree(const std::string& root) {
    for (int f = 0; f < kFolders; ++f) {
      for (int n = 0; n < kFiles; ++n) {
        tree_.WriteFile(root + "/f" + std::to_string(f) + "/n" + std::to_string(n) + ".txt", "x");
      }
    }
    tree_.WriteFile(root + "/f5/n3^txtcv++", "in the way");
  }
  CliResult Transform(const std::string& root, const std::string& jobs) {
    return RunCli({"transform", "--yes", "--jobs", jobs, "--log-dir", tree_.Path("logs-" + root),
                   tree_.Path(root)});
  }
  // The processing records of a run, stamps cut and the tree's root taken
  // out of the paths, sorted.
  std::vector<std::string> Records(const std::string& root) {
    std::vector<std::string> records;
    for (std::string record : WithoutStamps(ReadDayLogs(tree_.Path("logs-" + root)).processing)) {
      const std::string at = tree_.Path(root);
      for (std::size_t k = record.find(at); k != std::string::npos; k = record.find(at)) {
        record.replace(k, at.size(), "ROOT");
      }
      records.push_back(record);
    }
    std::sort(records.begin(), records.end());
    return records;
  }
};

// The same tree, one folder at a time and four at once: the same final
// names, the same records, the same failure of the taken name, and each
// folder's lines together on standard output.
TEST_F(CliJobsTest, FourAtOnceGiveTheNamesAndRecordsOfOneAtATimeWithEachFolderWhole) {
  MakeTree("one");
  MakeTree("four");
  const CliResult one = Transform("one", "1");
  const CliResult four = Transform("four", "4");
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(four.status, 1) << four.err;
  EXPECT_EQ(tree_.Snapshot("four"), tree_.Snapshot("one"));
  EXPECT_EQ(Records("four"), Records("one"));
  EXPECT_THAT(four.lines, ::testing::Contains(tree_.Path("four/f5/n3.txt") + " - FAIL"));
  EXPECT_THAT(four.err, HasSubstr("moved 179, failed 1, skipped 1"));

  ASSERT_EQ(four.lines.size(), one.lines.size());
  ASSERT_EQ(four.lines.front(), "작업시작");
  std::set<std::string> folders;
  for (std::size_t i = 1; i < four.lines.size();) {
    const std::string& folder = four.lines[i];
    ASSERT_TRUE(folder.ends_with(kDelimiter)) << folder;
    EXPECT_TRUE(folders.insert(folder).second) << folder;
    std::size_t k = i + 1;
    for (; k < four.lines.size() && four.lines[k].starts_with(folder); ++k) {
      EXPECT_EQ(four.lines[k].find(kDelimiter, folder.size()), std::string::npos)
          << four.lines[k] << " is a line of another folder";
    }
    ASSERT_LT(k, four.lines.size());
    EXPECT_THAT(four.lines[k], MatchesPattern("[0-9]+건 변형처리")) << folder;
    i = k + 1;
  }
  EXPECT_EQ(folders.size(), static_cast<std::size_t>(kFolders));
}

// The dry run with workers prints the lines of the dry run without, each
// folder's together, and renames nothing.
TEST_F(CliJobsTest, ADryRunWithWorkersPrintsTheSameLinesAndRenamesNothing) {
  MakeTree("four");
  const std::set<std::string> before = tree_.Snapshot("four");
  const std::vector<std::string> common = {"transform", "--dry-run", tree_.Path("four")};
  std::vector<std::string> with_jobs = common;
  with_jobs.insert(with_jobs.begin() + 1, {"--jobs", "4"});
  const CliResult one = RunCli(common);
  const CliResult four = RunCli(with_jobs);
  EXPECT_EQ(four.status, one.status) << four.err;
  EXPECT_THAT(four.lines, UnorderedElementsAreArray(one.lines));
  // The start line first, whatever the dry run's lines wait for.
  ASSERT_FALSE(four.lines.empty());
  EXPECT_EQ(four.lines.front(), "작업시작");
  EXPECT_EQ(tree_.Snapshot("four"), before);
  EXPECT_THAT(four.err, HasSubstr("dry run: would move 179, would fail 1"));
}

// A parallel run is undone by --last, every name put back.
TEST_F(CliJobsTest, UndoLastPutsBackEveryNameOfAParallelRun) {
  MakeTree("four");
  const std::set<std::string> before = tree_.Snapshot("four");
  ASSERT_EQ(Transform("four", "4").status, 1);
  ASSERT_NE(tree_.Snapshot("four"), before);
  const CliResult undo = RunCli({"undo", "--yes", "--last", "--jobs", "3", "--log-dir",
                                 tree_.Path("logs-four"), tree_.Path("four")});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.err, HasSubstr("moved 179, failed 0"));
  EXPECT_EQ(tree_.Snapshot("four"), before);
}

// ---- the output's encoding ---------------------------------------------

// Redirected, the activity lines are UTF-8 bytes (this file's literals are
// UTF-8), with the platform's line ends.
TEST_F(CliRunTest, RedirectedOutputIsUtf8) {
  tree_.WriteFile("store/보고서.hwp");
  CliResult result = Run("transform");
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string end(kLineEnd);
  EXPECT_EQ(result.out,
            "작업시작" + end + Folder() + end + S("보고서.hwp") + end + "1건 변형처리" + end);
}

// On a terminal the lines show as written, Korean included: on POSIX the
// terminal gets the UTF-8 bytes (and ends each line with "\r\n"); on Windows
// the console's screen holds the characters, whatever its code page.
TEST_F(CliRunTest, KoreanShowsAsWrittenOnATerminal) {
  tree_.WriteFile("store/보고서.hwp");
  CliProcess::Options options;
  options.stdout_terminal = true;
  CliProcess process({"transform", "--yes", "--log-dir", Logs(), S()}, options);
  EXPECT_EQ(process.Wait(), 0) << process.err();
  const std::vector<std::string> lines = {"작업시작", Folder(), S("보고서.hwp"), "1건 변형처리"};
#ifdef _WIN32
  EXPECT_THAT(process.ScreenLines(), ElementsAreArray(lines));
#else
  std::string shown;
  for (const std::string& line : lines) shown += line + "\r\n";
  EXPECT_EQ(process.out(), shown);
#endif
}

// ---- dry run ------------------------------------------------------------

struct DryRunCase {
  const char* name;
  const char* command;
  std::vector<std::string> files;
  std::vector<std::string> lines;  // relative to store/, "@/" stands for it
  int status;
  const char* summary;
};
void PrintTo(const DryRunCase& row, std::ostream* os) { *os << row.name; }

class CliDryRunTest : public CliRunTest, public ::testing::WithParamInterface<DryRunCase> {};

// `text` with each `from` replaced by `to`.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The rows' "/" is the platform's delimiter.
std::string Native(const std::string& text) { return ReplaceAll(text, "/", kDelimiter); }

std::string Expand(const std::string& text, const std::string& store) {
  std::string from = "@", to = store;
  from += kDelimiter;
  to += kDelimiter;
  return ReplaceAll(Native(text), from, to);
}

TEST_P(CliDryRunTest, ListsTheMovesAndTouchesNothing) {
  const DryRunCase& row = GetParam();
  for (const std::string& file : row.files) tree_.WriteFile("store/" + file);
  const std::set<std::string> before = tree_.Snapshot("store");

  CliResult result = RunCli({row.command, "--dry-run", "--log-dir", Logs(), S()});
  EXPECT_EQ(result.status, row.status) << result.err;
  std::vector<std::string> expected;
  for (const std::string& line : row.lines) expected.push_back(Expand(line, S()));
  EXPECT_THAT(result.lines, UnorderedElementsAreArray(expected));
  EXPECT_EQ(tree_.Snapshot("store"), before);
  EXPECT_FALSE(fs::exists(Logs())) << "a dry run writes no log";
  EXPECT_THAT(result.err, HasSubstr(row.summary));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliDryRunTest,
    ::testing::Values(
        DryRunCase{"TransformMarksATakenName",
                   "transform",
                   {"report.docx", "clash.txt", "clash^txtcv++", "README", "sub/x.txt"},
                   {"작업시작", "@/", "@/report.docx -> report^docxcv++", "@/clash.txt - FAIL",
                    "@/clash^txtcv++ - SKIP", "@/README - SKIP", "1건 변형처리", "@/sub/",
                    "@/sub/x.txt -> x^txtcv++", "1건 변형처리"},
                   1,
                   "would move 2, would fail 1, skipped 2"},
        DryRunCase{"TransformWithNothingTaken",
                   "transform",
                   {"a.b", "c.d"},
                   {"작업시작", "@/", "@/a.b -> a^bcv++", "@/c.d -> c^dcv++", "2건 변형처리"},
                   0,
                   "would move 2, would fail 0, skipped 0"},
        DryRunCase{"RestoreMarksATakenName",
                   "restore",
                   {"a^bcv++", "plain.txt", "y^txtcv++", "y.txt"},
                   {"작업시작", "@/", "@/a^bcv++ -> a.b", "@/plain.txt - SKIP",
                    "@/y^txtcv++ - FAIL", "@/y.txt - SKIP", "1건 복원처리"},
                   1,
                   "would move 1, would fail 1, skipped 2"}),
    [](const ::testing::TestParamInfo<DryRunCase>& info) { return std::string(info.param.name); });

// Two names that restore to the same one: whichever the run meets second
// would fail, though the name is free before the run (the file system's
// order decides which one that is).
TEST_F(CliRunTest, DryRunMarksOnlyTheSecondOfTwoFilesWithOneNewName) {
  tree_.WriteFile("store/x^txtcv++");
  tree_.WriteFile("store/x^cv++txt");
  CliResult result = RunCli({"restore", "-n", "--log-dir", Logs(), S()});
  ASSERT_EQ(result.lines.size(), 5u);  // the start, the folder, two files, the count
  EXPECT_THAT(result.lines[2], Not(HasSubstr(" - FAIL")));
  EXPECT_THAT(result.lines[3], HasSubstr(" - FAIL"));
  EXPECT_EQ(result.lines[4], Native("1건 복원처리"));
}

// ---- refusals -----------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // "@S" is the store folder, "@L" the log folder
  const char* message;            // on standard error
};
void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

class CliRefusalTest : public CliRunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusalTest, ExitsWithTwoAndRenamesNothing) {
  const RefusalCase& row = GetParam();
  tree_.WriteFile("store/a.txt");
  tree_.WriteFile("store/sub/b.txt");
  std::vector<std::string> args;
  for (const std::string& arg : row.args) {
    args.push_back(arg == "@L" ? Logs() : ReplaceAll(Native(arg), "@S", S()));
  }
  CliResult result = RunCli(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(ReplaceAll(Native(row.message), "@S", S())));
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{"a.txt", "sub/", "sub/b.txt"}));
  EXPECT_FALSE(fs::exists(Logs()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliRefusalTest,
    ::testing::Values(
        // Every folder is checked before anything is renamed.
        RefusalCase{"MissingFolderAfterAGoodOne",
                    {"transform", "--yes", "--log-dir", "@L", "@S", "@S/nowhere"},
                    "@S/nowhere: no such folder"},
        RefusalCase{"FileGivenAsFolder",
                    {"restore", "-y", "--log-dir", "@L", "@S/a.txt", "@S"},
                    "a.txt: not a folder"},
        RefusalCase{
            "EmptyFolderArgument", {"transform", "-y", "--log-dir", "@L", ""}, "no such folder"},
        RefusalCase{"NoTerminalWithoutYes", {"transform", "--log-dir", "@L", "@S"}, "--yes"},
        RefusalCase{"NoArguments", {}, "no command"},
        RefusalCase{"UnknownCommand", {"scramble", "-y", "@S"}, "unknown command 'scramble'"},
        RefusalCase{
            "UnknownLongOption", {"transform", "--force", "@S"}, "unknown option '--force'"},
        RefusalCase{"UnknownShortOption", {"transform", "-yx", "@S"}, "unknown option '-x'"},
        RefusalCase{"NoFolder", {"transform", "-y", "--log-dir", "@L"}, "no FOLDER"},
        RefusalCase{
            "LogDirWithoutValue", {"transform", "-y", "@S", "--log-dir"}, "--log-dir needs"},
        // Without its processing log a run would leave no record of its moves.
        RefusalCase{"LogDirThatCannotBeMade",
                    {"transform", "-y", "--log-dir", "@S/a.txt/logs", "@S"},
                    "cannot write the log files in @S/a.txt/logs/; nothing renamed"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CliRunTest, MissingFolderIsNamedWithTheUsageStatusButNoUsageHint) {
  tree_.WriteFile("store/a.txt");
  CliResult result = RunCli({"transform", "-y", "--log-dir", Logs(), S(), tree_.Path("gone")});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(tree_.Path("gone") + ": no such folder"));
  EXPECT_THAT(result.err, HasSubstr("nothing renamed"));
}

TEST(CliInfoTest, HelpAndVersion) {
  CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr(std::string("morwick-cli transform [-y|--yes] [-n|--dry-run] "
                                              "[--log-dir DIR] [-q|--quiet]") +
                                  std::string(kLineEnd) + "                        [-j|--jobs N] FOLDER..."));
  EXPECT_THAT(help.out, HasSubstr("-j, --jobs N"));
  EXPECT_THAT(help.out, HasSubstr("Exit status"));
  // Only Windows' logs may lose characters of a name.
#ifdef _WIN32
  EXPECT_THAT(help.out, HasSubstr("\"logged inexactly\""));
#else
  EXPECT_THAT(help.out, Not(HasSubstr("logged inexactly")));
#endif
  CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out,
              MatchesPattern("morwick-cli [0-9]+\\.[0-9]+\\.[0-9]+" + std::string(kLineEnd)));
}

// ---- confirmation on a terminal -----------------------------------------

struct AnswerCase {
  const char* name;
  const char* command;
  const char* answer;
  bool renames;
  int status;
};
void PrintTo(const AnswerCase& row, std::ostream* os) { *os << row.name; }

class CliConfirmTest : public CliRunTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CliConfirmTest, AsksTheWindowsQuestionWithTheFolderCount) {
  const AnswerCase& row = GetParam();
  const bool transform = std::string(row.command) == "transform";
  tree_.WriteFile(transform ? "store/a.txt" : "store/a^txtcv++");
  tree_.MakeFolder("store/sub");
  CliProcess::Options options;
  options.stdin_terminal = true;
  CliProcess process({row.command, "--log-dir", Logs(), S()}, options);
  const std::string question = transform
                                   ? "총 2 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?"
                                   : "총 2 개의 폴더내 모든 파일의 확장자를 복원하시겠습니까?";
  ASSERT_TRUE(process.WaitForStderr(question, std::chrono::seconds(30))) << process.err();
  // The survey's counts for the run's direction come before the question.
  const std::string counts = std::string("morwick-cli: the ") + row.command +
                             " will rename 1 of 1 file in 2 folders; 0 of them ";
  const std::size_t counts_at = process.err().find(counts);
  EXPECT_NE(counts_at, std::string::npos) << process.err();
  EXPECT_LT(counts_at, process.err().find(question));
  process.Type(row.answer);
  EXPECT_EQ(process.Wait(), row.status) << process.err();
  const std::string renamed = transform ? "a^txtcv++" : "a.txt";
  const std::string kept = transform ? "a.txt" : "a^txtcv++";
  EXPECT_EQ(tree_.Snapshot("store"), (std::set<std::string>{row.renames ? renamed : kept, "sub/"}));
  EXPECT_EQ(fs::exists(Logs()), row.renames) << "a declined run leaves no log";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliConfirmTest,
    ::testing::Values(AnswerCase{"TransformYes", "transform", "y\n", true, 0},
                      AnswerCase{"TransformYesInCapitals", "transform", "YES\n", true, 0},
                      AnswerCase{"TransformNo", "transform", "n\n", false, 1},
                      AnswerCase{"TransformEmptyAnswer", "transform", "\n", false, 1},
                      AnswerCase{"TransformOtherWord", "transform", "yep\n", false, 1},
                      AnswerCase{"RestoreYes", "restore", "yes\n", true, 0},
                      AnswerCase{"RestoreNo", "restore", "no\n", false, 1}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A stop signal while the question waits for its answer ends the tool
// there: nothing renamed, no log written.
struct QuestionStopCase {
  const char* name;
  StopSignal signal;
};
void PrintTo(const QuestionStopCase& row, std::ostream* os) { *os << row.name; }

class CliQuestionStopTest : public CliRunTest,
                            public ::testing::WithParamInterface<QuestionStopCase> {};

TEST_P(CliQuestionStopTest, RenamesNothing) {
  if (GetParam().signal == StopSignal::kTerminate && RunsUnderWine()) {
    GTEST_SKIP() << "POSIX only: Wine's console passes on Ctrl-C alone (GenerateConsoleCtrlEvent "
                    "refuses Ctrl-Break), so the second stop signal cannot be sent there";
  }
  tree_.WriteFile("store/a.txt");
  CliProcess::Options options;
  options.stdin_terminal = true;
  options.stoppable = true;
  CliProcess process({"transform", "--log-dir", Logs(), S()}, options);
  ASSERT_TRUE(process.WaitForStderr("[y/N] ", std::chrono::seconds(30))) << process.err();
  ASSERT_TRUE(process.Stop(GetParam().signal));
  EXPECT_EQ(process.Wait(std::chrono::seconds(30)), 130) << process.err();
  EXPECT_THAT(process.err(), HasSubstr("stopped; nothing renamed"));
  EXPECT_EQ(tree_.Snapshot("store"), std::set<std::string>{"a.txt"});
  EXPECT_FALSE(fs::exists(FromBytes(Logs())));
}

INSTANTIATE_TEST_SUITE_P(Rows, CliQuestionStopTest,
                         ::testing::Values(QuestionStopCase{"Interrupt", StopSignal::kInterrupt},
                                           QuestionStopCase{"Terminate", StopSignal::kTerminate}),
                         [](const ::testing::TestParamInfo<QuestionStopCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace morwick::testing
