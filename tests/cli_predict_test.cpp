// The survey's prediction against the runs themselves: for each kind of
// obstacle a move can meet, the survey's count and reason (--json and
// --list), the dry run's line and the real run's line and record agree,
// and so do the counts a transform prints before it starts. And the counts
// before a run over a store of lossy and foreign names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"
#include "tests/json_reader.h"

namespace morwick::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// One obstacle: the file in store/in/ whose transform meets it, and what
// the tool calls it.
struct ObstacleRow {
  const char* label;
  std::string file;
  std::string new_name;
  std::string reason;   // its key in --json and --list
  std::string counted;  // its count's words before a run, for one file
  std::string said;     // the reason the run gives on standard error
  // Puts the obstacle in place; what it returns holds it there until the
  // test ends.
  std::function<std::shared_ptr<void>(const TempFolder& tree)> obstruct;
  // Why this system (or user) cannot have the obstacle; null: it can.
  std::function<const char*()> cannot;
};
void PrintTo(const ObstacleRow& row, std::ostream* os) { *os << row.label; }

// 252 units, as many bytes: the transform's name has 256.
const std::string kLongName = std::string(248, 'n') + ".txt";
const std::string kLongNewName = std::string(248, 'n') + "^txtcv++";

std::shared_ptr<void> Nothing(const TempFolder&) { return nullptr; }

const char* Always() { return nullptr; }

class CliPredictTest : public ::testing::TestWithParam<ObstacleRow> {
 protected:
  std::string S(const std::string& relative = "") const {
    return tree_.Path(relative.empty() ? "store" : "store/" + relative);
  }
  std::string Logs() const { return tree_.Path("logs"); }

  TempFolder tree_;
};

TEST_P(CliPredictTest, TheSurveyTheDryRunAndTheRunAgree) {
  const ObstacleRow& row = GetParam();
  if (const char* why = row.cannot()) GTEST_SKIP() << why;
  tree_.WriteFile("store/ok.txt");
  tree_.WriteFile("store/in/" + row.file);
  const std::shared_ptr<void> obstacle = row.obstruct(tree_);
  const std::string path = S("in/" + row.file);

  const CliResult json_result = RunCli({"survey", "--json", S()});
  std::string error;
  const std::optional<JsonValue> json = ParseJson(json_result.out, &error);
  ASSERT_TRUE(json) << error << "\n" << json_result.out;
  const JsonValue& fails = (*json)["kinds"]["transform-fails"];
  EXPECT_EQ(fails["count"].number, 1);
  EXPECT_EQ(fails["reasons"][row.reason].number, 1);
  ASSERT_EQ(fails["first"].items.size(), 1u);
  EXPECT_EQ(fails["first"][0]["path"].string, path);
  EXPECT_EQ(fails["first"][0]["new_name"].string, row.new_name);
  EXPECT_EQ(fails["first"][0]["reason"].string, row.reason);
  EXPECT_THAT(RunCli({"survey", "--list", "transform-fails", S()}).lines,
              ElementsAre(path + "\t" + row.reason));

  const std::string before_line = "morwick-cli: 1 will fail: " + row.counted;
  const CliResult dry = RunCli({"transform", "--dry-run", "--log-dir", Logs(), S()});
  EXPECT_EQ(dry.status, 1) << dry.err;
  EXPECT_THAT(dry.lines, Contains(path + " - FAIL"));
  EXPECT_THAT(dry.lines, Contains(S("ok.txt") + " -> ok^txtcv++"));
  EXPECT_THAT(dry.err, HasSubstr(before_line));
  EXPECT_THAT(dry.err, HasSubstr("would move 1, would fail 1"));
  EXPECT_THAT(dry.err, HasSubstr("morwick-cli: would not move: " + path + ": " + row.said +
                                 std::string(kLineEnd)));

  const CliResult run = RunCli({"transform", "--yes", "--log-dir", Logs(), S()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.lines, Contains(path + " - FAIL"));
  EXPECT_THAT(run.lines, Contains(S("ok.txt")));
  EXPECT_THAT(run.err, HasSubstr(before_line));
  EXPECT_THAT(run.err, HasSubstr("moved 1, failed 1"));
  EXPECT_THAT(run.err, HasSubstr("morwick-cli: not moved: " + path + ": " + row.said +
                                 std::string(kLineEnd)));
  EXPECT_THAT(WithoutStamps(ReadDayLogs(Logs()).processing), Contains(Record('I', "FAIL", path)));
  EXPECT_TRUE(fs::exists(FromBytes(path))) << "the file kept its name";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliPredictTest,
    ::testing::Values(
        ObstacleRow{"NewNameTaken", "memo.txt", "memo^txtcv++", "taken", "new name taken 1",
                    "the new name is taken",
                    [](const TempFolder& tree) {
                      tree.WriteFile("store/in/memo^txtcv++");
                      return std::shared_ptr<void>();
                    },
                    Always},
        // Taken by a folder or a dangling link: entries the listing of files
        // leaves out or cannot follow, which a prediction must know all the same.
        ObstacleRow{"NewNameTakenByAFolder", "memo.txt", "memo^txtcv++", "taken",
                    "new name taken 1", "the new name is taken",
                    [](const TempFolder& tree) {
                      tree.MakeFolder("store/in/memo^txtcv++");
                      return std::shared_ptr<void>();
                    },
                    Always},
        ObstacleRow{"NewNameTakenByADanglingLink", "memo.txt", "memo^txtcv++", "taken",
                    "new name taken 1", "the new name is taken",
                    [](const TempFolder& tree) {
#ifndef _WIN32
                      tree.MakeLink("nowhere", "store/in/memo^txtcv++");
#else
                      (void)tree;
#endif
                      return std::shared_ptr<void>();
                    },
                    []() -> const char* {
#ifdef _WIN32
                      return "POSIX only: a symbolic link needs a privilege on Windows";
#else
                      return nullptr;
#endif
                    }},
        ObstacleRow{"NewNameTooLong", kLongName, kLongNewName, "too-long", "new name too long 1",
                    "the new name is longer than the system allows", Nothing, Always},
        ObstacleRow{
            "FolderNotWritable", "locked.txt", "locked^txtcv++", "not-writable",
            "folder not writable 1", "permission denied (or a read-only file system)",
            [](const TempFolder& tree) {
              const fs::path folder = FromBytes(tree.Path("store/in"));
              fs::permissions(
                  folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
              // Writable again at the end, so that the tree can go.
              return std::shared_ptr<void>(nullptr, [folder](void*) {
                std::error_code ignored;
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
              });
            },
            []() -> const char* {
#ifdef _WIN32
              return "POSIX only: a folder's read-only attribute does not keep Windows "
                     "from renaming the files in it";
#else
              return geteuid() == 0 ? "POSIX only when not root: root ignores permissions"
                                    : nullptr;
#endif
            }},
        ObstacleRow{"FileInUse", "held.txt", "held^txtcv++", "in-use", "in use 1",
                    "the file is in use by another program",
                    [](const TempFolder& tree) -> std::shared_ptr<void> {
#ifdef _WIN32
                      return std::make_shared<HeldLogFile>(tree.Path("store/in/held.txt"));
#else
                      (void)tree;
                      return nullptr;
#endif
                    },
                    []() -> const char* {
#ifdef _WIN32
                      return nullptr;
#else
                      return "Windows only: POSIX has no share modes; nothing holds a file "
                             "against a rename";
#endif
                    }}),
    [](const ::testing::TestParamInfo<ObstacleRow>& info) {
      return std::string(info.param.label);
    });

// Folders side by side, each with the same names: the predictions of one
// folder are kept apart from every other's, though the folders' workers
// reuse each other's memory for them. Every folder has one move whose new
// name is taken, and the others free and take names that the next folders
// hold too: a prediction that saw another folder's would fail them, or let
// the taken one through.
TEST(CliPredictSideBySideTest, EachFolderIsPredictedAsItsRunGoes) {
  TempFolder tree;
  constexpr int kFolders = 12;
  constexpr int kFiles = 40;
  std::vector<std::string> taken_paths;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string in = "store/f" + std::to_string(folder) + "/";
    for (int file = 0; file < kFiles; ++file)
      tree.WriteFile(in + "n" + std::to_string(file) + ".txt");
    // An earlier folder's move of n0.txt took "n0^txtcv++" there, not here.
    tree.WriteFile(in + "memo.txt");
    tree.WriteFile(in + "memo^txtcv++");
    taken_paths.push_back(tree.Path(in + "memo.txt"));
  }
  const std::string store = tree.Path("store");
  const std::string logs = tree.Path("logs");
  const auto failed_lines = [](const CliResult& result) {
    std::vector<std::string> failed;
    for (const std::string& line : result.lines) {
      const std::string_view end = " - FAIL";
      if (line.size() > end.size() &&
          line.compare(line.size() - end.size(), end.size(), end) == 0) {
        failed.push_back(line.substr(0, line.size() - end.size()));
      }
    }
    std::sort(failed.begin(), failed.end());
    return failed;
  };
  std::sort(taken_paths.begin(), taken_paths.end());
  const std::string moves = std::to_string(kFolders * kFiles);
  const std::string fails = std::to_string(kFolders);

  const CliResult dry = RunCli({"transform", "--dry-run", "--jobs", "4", "--log-dir", logs, store});
  EXPECT_EQ(dry.status, 1) << dry.err;
  EXPECT_EQ(failed_lines(dry), taken_paths);
  EXPECT_THAT(dry.err, HasSubstr("would move " + moves + ", would fail " + fails));
  EXPECT_THAT(dry.err, HasSubstr("morwick-cli: " + fails + " will fail: new name taken " + fails));

  const CliResult run = RunCli({"transform", "--yes", "--jobs", "4", "--log-dir", logs, store});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(failed_lines(run), taken_paths);
  EXPECT_THAT(run.err, HasSubstr("moved " + moves + ", failed " + fails));
}

// Before a run: the counts of its own direction, lossy names for the
// transform and names no transform made for the restore, whatever the
// question or --yes.
TEST(CliBeforeRunTest, TheCountsOfEachDirectionComeBeforeItStarts) {
  TempFolder tree;
  for (const char* name : {"a.txt", "b.txt", "a.b^c", "x.cv++y", "done^txtcv++", "note^cv++.txt",
                           "a^cv++b", "README"}) {
    tree.WriteFile(std::string("store/") + name);
  }
  const std::string store = tree.Path("store");
  const std::string logs = tree.Path("logs");
  const CliResult transform = RunCli({"transform", "--dry-run", "--log-dir", logs, store});
  EXPECT_THAT(transform.err,
              HasSubstr("morwick-cli: the transform will rename 5 of 8 files in 1 folder; 2 of "
                        "them lossy (a restore gives another name)"));
  EXPECT_THAT(transform.err, HasSubstr("morwick-cli: no move will fail"));
  const CliResult restore = RunCli({"restore", "--yes", "--log-dir", logs, store});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_THAT(restore.err,
              HasSubstr("morwick-cli: the restore will rename 3 of 8 files in 1 folder; 2 of them "
                        "made by no transform"));
  // Before the summary.
  EXPECT_LT(restore.err.find("the restore will rename"), restore.err.find("moved 3"));
}

// In Korean where asked: the counts, the summary and the logs' line.
TEST(CliBeforeRunTest, KoreanWhereTheLanguageIsKorean) {
  TempFolder tree;
  tree.WriteFile("store/a.txt");
  tree.WriteFile("store/a^txtcv++");
  tree.WriteFile("store/b.txt");
  CliProcess::Options options;
  options.environment = {{"MORWICK_LANG", "ko"}};
  CliProcess process({"transform", "--yes", "--log-dir", tree.Path("logs"), tree.Path("store")},
                     options);
  EXPECT_EQ(process.Wait(), 1) << process.err();
  EXPECT_THAT(process.err(),
              HasSubstr("morwick-cli: 변형: 폴더 1개의 파일 3개 중 2개의 이름을 바꿉니다."));
  EXPECT_THAT(process.err(), HasSubstr("morwick-cli: 1개는 실패합니다: 새 이름 있음 1"));
  EXPECT_THAT(process.err(), HasSubstr("morwick-cli: 변경 1, 실패 1, 건너뜀 1, "));
  EXPECT_THAT(process.err(), HasSubstr("morwick-cli: 로그: "));
  EXPECT_THAT(process.err(), Not(HasSubstr("moved")));
  // The activity lines are the window's, in Korean in every language.
  EXPECT_THAT(process.OutLines(), Contains("1건 변형처리"));
}

// --help in the chosen language, and the language of the system where none
// is chosen (POSIX: LANG).
TEST(CliLanguageTest, HelpComesInTheLanguageChosen) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string expected;
  };
  std::vector<Row> rows = {{{{"MORWICK_LANG", "ko"}}, "사용법:"},
                           {{{"MORWICK_LANG", "en"}}, "Usage:"}};
#ifndef _WIN32
  rows.push_back(
      {{{"MORWICK_LANG", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ko_KR.UTF-8"}},
       "사용법:"});
  rows.push_back({{{"MORWICK_LANG", ""}, {"LC_ALL", "C"}, {"LANG", "ko_KR.UTF-8"}}, "Usage:"});
#endif
  for (const Row& row : rows) {
    CliProcess::Options options;
    options.environment = row.environment;
    CliProcess process({"--help"}, options);
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_THAT(process.out(), ::testing::StartsWith(row.expected)) << row.environment[0].second;
    EXPECT_THAT(process.out(), HasSubstr("morwick-cli survey    [--json | --list KIND] FOLDER..."));
  }
}

// With no MORWICK_LANG, the system's language, on a terminal as a person
// sees it: Windows, the console of the user's UI language (the Korean one
// under code page 949); POSIX, LANG's.
TEST(CliLanguageTest, TheSystemsLanguageOnATerminal) {
  TempFolder tree;
  tree.WriteFile("store/a.txt");
  CliProcess::Options options;
  options.stderr_terminal = true;
  options.environment = {{"MORWICK_LANG", ""}};
#ifdef _WIN32
  const bool korean = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_KOREAN;
#else
  const bool korean = true;
  options.environment.insert(options.environment.end(),
                             {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ko_KR.UTF-8"}});
#endif
  CliProcess process({"transform", "--yes", "--log-dir", tree.Path("logs"), tree.Path("store")},
                     options);
  EXPECT_EQ(process.Wait(), 0) << process.err();
  const std::string summary = korean ? "morwick-cli: 변경 1, 실패 0, 건너뜀 0, "
                                     : "morwick-cli: moved 1, failed 0, skipped 0, ";
#ifdef _WIN32
  EXPECT_THAT(process.ScreenLines(), Contains(::testing::StartsWith(summary)));
#else
  EXPECT_THAT(process.err(), HasSubstr(summary));
#endif
}

}  // namespace
}  // namespace morwick::testing
