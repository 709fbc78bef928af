// The pure parts of morwick-cli: reading the command line and turning a
// FOLDER argument into the full path the folder picker would give.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/folder_args.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick::cli {
namespace {

// One accepted command line with what the parser must make of it. Rows fill it by position, so the
// three bools stand for yes, dry_run and quiet in that order; a swapped pair would still compile.
// `log_dir` without a value means the option was not given at all.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  RunDirection direction;
  bool yes, dry_run, quiet;
  std::optional<std::string> log_dir;
  std::vector<std::string> folders;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const ParseCase& row, std::ostream* os) { *os << row.name; }

// Serves only the TEST_P below. The plain TESTs that share the name ParseTest do not derive from
// it, and the rows are reported under Rows/ParseTest, so the two groups do not clash.
class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsOptionsWhereverTheyStand) {
  const ParseCase& row = GetParam();
  ParseResult result = ParseCommandLine(row.args);
  // An ASSERT, since the next line dereferences the optional, which is undefined when it is empty;
  // the parser's own message then says why the row was refused. The field checks after it are
  // EXPECTs, so that one run shows every field that differs.
  ASSERT_TRUE(result.options) << result.error;
  const CliOptions& options = *result.options;
  // Transform and restore are both kRun; only `direction` tells them apart.
  EXPECT_EQ(options.action, CliOptions::Action::kRun);
  EXPECT_EQ(options.direction, row.direction);
  EXPECT_EQ(options.yes, row.yes);
  EXPECT_EQ(options.dry_run, row.dry_run);
  EXPECT_EQ(options.quiet, row.quiet);
  EXPECT_EQ(options.log_dir, row.log_dir);
  EXPECT_EQ(options.folders, row.folders);
}

// Each row pins one rule of the reading. In DoubleDashEndsOptions the "-y" before "--" still
// counts, while "-n" and "--quiet" after it become folders, so dry_run and quiet stay false.
// "-yqn" sets three flags from one argument, and a "-" alone is a folder name, not an empty group
// of options.
INSTANTIATE_TEST_SUITE_P(Rows, ParseTest,
                         ::testing::Values(ParseCase{"Plain",
                                                     {"transform", "a"},
                                                     RunDirection::kTransform,
                                                     false,
                                                     false,
                                                     false,
                                                     std::nullopt,
                                                     {"a"}},
                                           ParseCase{"LongOptions",
                                                     {"restore", "--yes", "--dry-run", "--quiet",
                                                      "--log-dir", "L", "a", "b"},
                                                     RunDirection::kRestore,
                                                     true,
                                                     true,
                                                     true,
                                                     "L",
                                                     {"a", "b"}},
                                           ParseCase{"GroupedShortOptionsAfterFolders",
                                                     {"transform", "a", "-yqn"},
                                                     RunDirection::kTransform,
                                                     true,
                                                     true,
                                                     true,
                                                     std::nullopt,
                                                     {"a"}},
                                           ParseCase{"LogDirWithEquals",
                                                     {"transform", "--log-dir=/x y", "a"},
                                                     RunDirection::kTransform,
                                                     false,
                                                     false,
                                                     false,
                                                     "/x y",
                                                     {"a"}},
                                           ParseCase{"DoubleDashEndsOptions",
                                                     {"transform", "-y", "--", "-n", "--quiet"},
                                                     RunDirection::kTransform,
                                                     true,
                                                     false,
                                                     false,
                                                     std::nullopt,
                                                     {"-n", "--quiet"}},
                                           ParseCase{"LoneDashIsAFolder",
                                                     {"transform", "-"},
                                                     RunDirection::kTransform,
                                                     false,
                                                     false,
                                                     false,
                                                     std::nullopt,
                                                     {"-"}}),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                           // The name becomes the end of the test's full name, as in
                           // Rows/ParseTest.ReadsOptionsWhereverTheyStand/Plain. GoogleTest
                           // demands that these be unique within the suite and free of spaces and
                           // dashes, which is why the rows are named in one word.
                           return std::string(info.param.name);
                         });

// Windows programs take "/?" for their help; on POSIX it is a name like
// any other. The help names the log folder the tool really uses.
TEST(ParseTest, HelpOnEachSystemAndTheLogFolderItNames) {
  // The same argument in three places: where the command is expected, among the options and
  // folders of a command, and after "--". Only the last means the same on both systems, so it is
  // checked outside the #ifdef.
  const ParseResult command = ParseCommandLine({"/?"});
  const ParseResult option = ParseCommandLine({"transform", "/?"});
  const ParseResult named = ParseCommandLine({"transform", "--", "/?"});
  ASSERT_TRUE(named.options);
  EXPECT_EQ(named.options->folders, std::vector<std::string>{"/?"}) << "after --, a name";
#ifdef _WIN32
  ASSERT_TRUE(command.options && option.options);
  EXPECT_EQ(command.options->action, CliOptions::Action::kHelp);
  EXPECT_EQ(option.options->action, CliOptions::Action::kHelp);
  // The blank at the start of the text searched for is part of the check: the folder's name must
  // begin right there, with no longer path in front of it.
  EXPECT_NE(UsageText().find(" morwick-cli\\LogFiles folder beside the program"),
            std::string::npos);
  EXPECT_NE(UsageText().find("--log morwick-cli\\LogFiles\\2026"), std::string::npos);
#else
  // In the place of the command "/?" is no known word, so the parse fails; after "transform" the
  // same argument is simply a folder.
  EXPECT_FALSE(command.options);
  ASSERT_TRUE(option.options);
  EXPECT_EQ(option.options->action, CliOptions::Action::kRun);
  EXPECT_EQ(option.options->folders, std::vector<std::string>{"/?"});
  // The two blanks in front make sure that "LogFiles" stands alone here, without the "morwick-cli"
  // folder that Windows puts before it.
  EXPECT_NE(UsageText().find("  LogFiles folder beside the program"), std::string::npos);
  EXPECT_NE(UsageText().find("--log LogFiles/2026"), std::string::npos);
#endif
}

// Once help or version is met, nothing else may turn the result into an error: "restore -h
// --bogus" has no folder and goes on with a further option, yet still asks for help.
TEST(ParseTest, HelpEndsTheReadingOfTheCommandLine) {
  EXPECT_EQ(ParseCommandLine({"--help"}).options->action, CliOptions::Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"-V"}).options->action, CliOptions::Action::kVersion);
  EXPECT_EQ(ParseCommandLine({"restore", "-h", "--bogus"}).options->action,
            CliOptions::Action::kHelp);
}

TEST(ParseTest, UndoTakesLogsOrLastAndTheFoldersItMayActIn) {
  // Mixes what could be confused: --log in both spellings, --log-dir, whose name begins the same
  // way, and a folder between the two logs. "store" must end up among the folders, and "L" in
  // neither list.
  ParseResult logs =
      ParseCommandLine({"undo", "-yn", "--log", "a.Log", "--log-dir", "L", "store", "--log=b.Log"});
  ASSERT_TRUE(logs.options) << logs.error;
  EXPECT_EQ(logs.options->action, CliOptions::Action::kUndo);
  EXPECT_FALSE(logs.options->last);
  EXPECT_TRUE(logs.options->yes && logs.options->dry_run);
  // The order matters as well as the content, since CliOptions promises the logs in the order
  // given.
  EXPECT_EQ(logs.options->undo_logs, (std::vector<std::string>{"a.Log", "b.Log"}));
  EXPECT_EQ(logs.options->folders, (std::vector<std::string>{"store"}));
  ParseResult last = ParseCommandLine({"undo", "--last", "s1", "s2"});
  ASSERT_TRUE(last.options) << last.error;
  EXPECT_TRUE(last.options->last);
  EXPECT_TRUE(last.options->undo_logs.empty());
  EXPECT_EQ(last.options->folders, (std::vector<std::string>{"s1", "s2"}));

  // Each row holds a part of the message that must appear. A missing value, an empty one after "="
  // and an empty separate argument all give the same complaint for --log. The options of undo are
  // unknown to transform, whereas --json under undo is recognised and answered with a hint at
  // survey.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"undo", "store"}, "no --log PROCESSING_LOG given"},
      {{"undo", "--last"}, "no FOLDER given"},
      {{"undo", "--log", "a.Log"}, "no FOLDER given"},
      {{"undo", "--last", "--log", "a.Log", "store"}, "either --last or --log"},
      {{"undo", "store", "--log"}, "--log needs a PROCESSING_LOG"},
      {{"undo", "--log=", "store"}, "--log needs a PROCESSING_LOG"},
      {{"undo", "--log", "", "store"}, "--log needs a PROCESSING_LOG"},
      {{"transform", "--last", "a"}, "unknown option '--last'"},
      {{"transform", "--log", "a.Log", "a"}, "unknown option '--log'"},
      {{"undo", "--json", "--last", "a"}, "--json and --list are options of survey"},
  };
  // The messages are searched, not compared whole, so wording around the expected part may change
  // without breaking a row. The expected part also labels a row that was wrongly accepted.
  for (const auto& row : refused) {
    ParseResult result = ParseCommandLine(row.args);
    EXPECT_FALSE(result.options) << row.error;
    EXPECT_NE(result.error.find(row.error), std::string::npos) << result.error;
  }
}

TEST(ParseTest, JobsTakesAFolderCountInEachSpelling) {
  // The value may be a separate argument, follow "=" or be joined to the short option, as in
  // "-j16". The row without the option pins the default of 1, and 256 is the upper bound,
  // kMaxJobs, which is itself allowed.
  const struct {
    std::vector<std::string> args;
    int jobs;
  } taken[] = {
      {{"transform", "a"}, 1},
      {{"transform", "--jobs", "8", "a"}, 8},
      {{"restore", "a", "--jobs=32"}, 32},
      {{"transform", "-j", "4", "a"}, 4},
      {{"transform", "-j16", "a"}, 16},
      {{"undo", "--last", "-j", "256", "a"}, 256},
      {{"transform", "-n", "--jobs", "2", "a"}, 2},
  };
  for (const auto& row : taken) {
    ParseResult result = ParseCommandLine(row.args);
    ASSERT_TRUE(result.options) << result.error;
    // The second argument serves as the label of a failing row, so each row here needs at least
    // two arguments.
    EXPECT_EQ(result.options->jobs, row.jobs) << row.args[1];
    EXPECT_EQ(result.options->folders, std::vector<std::string>{"a"});
  }
  // 0 and 257 lie just outside the range on either side. "-3" after "-j" is read as its value, not
  // as another option, and "4x" must not pass as 4. 99999999999 does not fit a 32-bit int, so it
  // has to be refused and quoted as typed, not wrapped round to some other number. An empty value
  // is a bad number here, unlike the missing one at the end of the line.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"transform", "--jobs", "0", "a"}, "--jobs takes a number of folders from 1 to 256, not '0'"},
      {{"transform", "--jobs=257", "a"}, "not '257'"},
      {{"transform", "-j", "-3", "a"}, "not '-3'"},
      {{"transform", "--jobs", "4x", "a"}, "not '4x'"},
      {{"transform", "--jobs=", "a"}, "not ''"},
      {{"transform", "-j99999999999", "a"}, "not '99999999999'"},
      {{"transform", "a", "--jobs"}, "--jobs needs a number of folders"},
      {{"survey", "--jobs", "2", "a"}, "survey takes only --json and --list"},
  };
  // The first row fixes the full sentence with its range; most others look only for the quoted
  // value, which proves that the message repeats what the user typed.
  for (const auto& row : refused) {
    ParseResult result = ParseCommandLine(row.args);
    EXPECT_FALSE(result.options) << row.error;
    EXPECT_NE(result.error.find(row.error), std::string::npos) << result.error;
  }
}

TEST(ParseTest, FolderIdentityIsNumberUnlessPathIsAsked) {
  // The first row leaves the option out and so pins the default; the last names that default
  // openly, which must be accepted too, and under undo as well as under the two runs.
  const struct {
    std::vector<std::string> args;
    FolderIdentity identity;
  } taken[] = {
      {{"transform", "a"}, FolderIdentity::kNumber},
      {{"transform", "--folder-identity", "path", "a"}, FolderIdentity::kPath},
      {{"restore", "a", "--folder-identity=path"}, FolderIdentity::kPath},
      {{"undo", "--last", "--folder-identity", "number", "a"}, FolderIdentity::kNumber},
  };
  for (const auto& row : taken) {
    ParseResult result = ParseCommandLine(row.args);
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->folder_identity, row.identity) << row.args[1];
    EXPECT_EQ(result.options->folders, std::vector<std::string>{"a"});
  }
  // As with --jobs, an empty value after "=" counts as a wrong word and is quoted as '', while an
  // option at the end of the line is told that it needs one. Survey takes neither option.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"transform", "--folder-identity", "inode", "a"},
       "--folder-identity takes number or path, not 'inode'"},
      {{"transform", "--folder-identity=", "a"}, "not ''"},
      {{"transform", "a", "--folder-identity"}, "--folder-identity needs number or path"},
      {{"survey", "--folder-identity", "path", "a"}, "survey takes only --json and --list"},
  };
  for (const auto& row : refused) {
    ParseResult result = ParseCommandLine(row.args);
    EXPECT_FALSE(result.options) << row.error;
    EXPECT_NE(result.error.find(row.error), std::string::npos) << result.error;
  }
}

// An empty value must not slip through as a log folder that was given: in CliOptions the absence
// of a folder is told by an empty optional, not by an empty string.
TEST(ParseTest, EmptyLogDirIsRefused) {
  ParseResult result = ParseCommandLine({"transform", "--log-dir=", "a"});
  EXPECT_FALSE(result.options);
  EXPECT_NE(result.error.find("--log-dir"), std::string::npos);
}

// Shared by the POSIX and the Windows rows. `current` is the folder that a relative `arg` starts
// from; it is passed in, so these rows do not depend on where the test program is run, save for
// the "@:" row on Windows.
struct PathCase {
  const char* name;
  const char* arg;
  const char* current;
  const char* expected;
};
void PrintTo(const PathCase& row, std::ostream* os) { *os << row.name; }

class PickedFolderPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PickedFolderPathTest, GivesTheFullPathThePickerWould) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so on Windows the rows are still listed, as skipped. The
  // code after it is compiled there all the same.
  GTEST_SKIP() << "POSIX only: POSIX path rules; Windows has rows of its own";
#endif
  const PathCase& row = GetParam();
  // The result is turned back into native bytes before comparing. The BytesKept row relies on
  // this: \xff\xfe is not valid UTF-8, and must survive the way into the path type and out again
  // unchanged.
  EXPECT_EQ(platform::ToNative(PickedFolderPath(row.arg, platform::FromNative(row.current))),
            row.expected);
}

// Dots are resolved on the text alone. For "a/./b/../../c/" the "." goes, the two ".." take away b
// and then a, and c is left below /home/op. A ".." at the root has nothing to take away, so
// "/../../x/.." ends at "/". Trailing delimiters are dropped except where the delimiter is the
// whole path.
INSTANTIATE_TEST_SUITE_P(
    Rows, PickedFolderPathTest,
    ::testing::Values(PathCase{"Relative", "store", "/home/op", "/home/op/store"},
                      PathCase{"TrailingDelimiters", "store//", "/home/op", "/home/op/store"},
                      PathCase{"DotsAndDoubledDelimiters", "./a//./b/.", "/home/op",
                               "/home/op/a/b"},
                      PathCase{"CurrentFolderItself", ".", "/home/op", "/home/op"},
                      PathCase{"Absolute", "/srv/store/", "/home/op", "/srv/store"},
                      PathCase{"RootKeepsItsDelimiter", "/", "/home/op", "/"},
                      PathCase{"RootFromRelative", "x", "/", "/x"},
                      PathCase{"DotDotTakesThePartBefore", "../other", "/home/op", "/home/other"},
                      PathCase{"DotDotInTheMiddle", "a/./b/../../c/", "/home/op", "/home/op/c"},
                      PathCase{"DotDotOfTheSameFolder", "s/../s", "/home/op", "/home/op/s"},
                      PathCase{"DotDotAfterDoubledDelimiters", "a//..//b", "/srv", "/srv/b"},
                      PathCase{"DotDotUpToTheRoot", "../..", "/home/op", "/"},
                      PathCase{"DotDotAboveTheRootStaysThere", "/../../x/..", "/home/op", "/"},
                      PathCase{"DotDotNamesNoLink", "/srv/link/../y", "/home/op", "/srv/y"},
                      PathCase{"BytesKept", "\xff\xfe", "/home/op", "/home/op/\xff\xfe"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ".." after a link goes back through the text, to the folder that holds
// the link, not to the parent of the folder it leads to; and the same
// folder spelled with ".." comes out as one path.
TEST(CheckFolderArgsTest, DotDotAfterALinkIsTheFolderHoldingTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#else
  testing::TempFolder tree;
  tree.MakeFolder("store/s");
  tree.MakeFolder("elsewhere/deep");
  // The link's target lies in another branch on purpose: going back through the text gives
  // "store", going through the link gives "elsewhere", so the two readings cannot be mistaken for
  // each other.
  tree.MakeLink(tree.Path("elsewhere/deep"), "store/link");
  // The third argument goes back over the link and then names it again. It must come out as the
  // link's own path, not as that of its target.
  const FolderArgs checked = CheckFolderArgs(
      {tree.Path("store/link/.."), tree.Path("store/s/../s"), tree.Path("store/link/../link/.")});
  EXPECT_TRUE(checked.errors.empty()) << ::testing::PrintToString(checked.errors);
  // One path for each argument, in the order given. "store" holds the other two, and still none is
  // dropped or reported at this stage.
  EXPECT_EQ(checked.paths, (std::vector<std::u16string>{tree.Text("store"), tree.Text("store/s"),
                                                        tree.Text("store/link")}));
  // What the system itself makes of the first: the parent of the target.
  EXPECT_EQ(std::filesystem::canonical(tree.Path("store/link/..")),
            std::filesystem::canonical(tree.Path("elsewhere")));
#endif
}

// Windows' own rules: "/" is a delimiter too, ".." goes with the part before
// it, a drive's root and a UNC share keep their form. "@:" in `expected`
// stands for the drive of the test's own current folder, which "\x" is on.
class WindowsPickedFolderPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsPickedFolderPathTest, GivesTheFullPathThePickerWould) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: drive letters, UNC names and Windows' own path rules";
#else
  const PathCase& row = GetParam();
  std::string expected = row.expected;
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix. With the test run from drive D, "@:\srv\store" becomes "D:\srv\store",
  // although the row's own `current` is on C.
  if (expected.rfind("@:", 0) == 0) {
    const std::u8string drive = std::filesystem::current_path().root_name().u8string();
    // In C++20 u8string() gives char8_t, which does not convert to std::string, hence the copy
    // through iterators.
    expected.replace(0, 2, std::string(drive.begin(), drive.end()));
  }
  // UTF-8 on both sides, as the rows are written in it; the Korean row depends on that.
  EXPECT_EQ(platform::ToUtf8(PickedFolderPath(row.arg, platform::FromUtf8(row.current))), expected);
#endif
}

// A drive's root keeps its delimiter because "D:" alone means the current folder of that drive,
// not its root. Slashes come out as backslashes, also in the two that open a UNC name, and ".."
// stops at the drive's root, so "D:\..\..\x" is "D:\x".
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsPickedFolderPathTest,
    ::testing::Values(
        PathCase{"Relative", "store", "C:\\Users\\op", "C:\\Users\\op\\store"},
        PathCase{"TrailingDelimiters", "store\\\\", "C:\\Users\\op", "C:\\Users\\op\\store"},
        PathCase{"SlashIsADelimiter", "a/b/", "C:\\Users\\op", "C:\\Users\\op\\a\\b"},
        PathCase{"DotsAndDoubledDelimiters", ".\\a\\\\.\\b\\.", "C:\\Users\\op",
                 "C:\\Users\\op\\a\\b"},
        PathCase{"CurrentFolderItself", ".", "C:\\Users\\op", "C:\\Users\\op"},
        PathCase{"DotDotResolved", "..\\other", "C:\\Users\\op", "C:\\Users\\other"},
        PathCase{"DotDotOfTheSameFolder", "s\\..\\s", "C:\\Users\\op", "C:\\Users\\op\\s"},
        PathCase{"DotDotAboveTheDriveRoot", "D:\\..\\..\\x", "C:\\Users\\op", "D:\\x"},
        PathCase{"OtherDrive", "D:\\srv\\store\\", "C:\\Users\\op", "D:\\srv\\store"},
        PathCase{"DriveRootKeepsItsDelimiter", "D:\\", "C:\\Users\\op", "D:\\"},
        PathCase{"RootedOnTheCurrentDrive", "\\srv\\store", "C:\\Users\\op", "@:\\srv\\store"},
        PathCase{"UncShare", "\\\\server\\share\\dir\\", "C:\\Users\\op", "\\\\server\\share\\dir"},
        PathCase{"UncWithSlashes", "//server/share/dir", "C:\\Users\\op", "\\\\server\\share\\dir"},
        PathCase{"Korean", "보관함", "C:\\Users\\op", "C:\\Users\\op\\보관함"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(LogFolderHelpTest, TheHelpSaysWhereTheLogsGoWithoutLogDir) {
  const std::string help = UsageText();
#ifdef _WIN32
  // The sentence is searched for as one piece, so a line break put inside it in the help would
  // fail the test.
  EXPECT_NE(help.find("Without --log-dir the logs go to morwick-cli\\LogFiles beside the program"),
            std::string::npos);
#else
  // On POSIX the help has to name all four places; a missing one is shown by name.
  for (const char* folder : {"LogFiles beside the program", "$XDG_STATE_HOME/morwick/LogFiles",
                             "~/.local/state/morwick/LogFiles", "/var/log/morwick"}) {
    EXPECT_NE(help.find(folder), std::string::npos) << folder;
  }
#endif
  // Holds on both systems, and like the text above it must stay unbroken in the help.
  EXPECT_NE(help.find("The summary line names the folder the run wrote to"), std::string::npos);
}

}  // namespace
}  // namespace morwick::cli
