// morwick-cli as a process where a run meets the borders of what it may
// touch: a folder swapped for a link after it was listed, the run's own day
// files inside a listed folder, and day logs that stop taking records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <ctime>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"

namespace morwick::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class CliBordersTest : public ::testing::Test {
 protected:
  std::string P(const std::string& relative) const { return tree_.Path(relative); }
  std::string Logs() const { return tree_.Path("logs"); }

  TempFolder tree_;
};

// The folder listed is renamed away while the tool asks its question, and a
// link to a folder outside the store is put at its path: nothing outside is
// renamed, the folder fails with its line, and the run exits 1.
TEST_F(CliBordersTest, ALinkSwappedInAfterListingRedirectsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a symbolic link to a folder needs a privilege on Windows";
#endif
  tree_.WriteFile("store/C/a.txt");
  tree_.WriteFile("outside/secret.txt");
  CliProcess::Options options;
  options.stdin_terminal = true;
  CliProcess process({"transform", "--log-dir", Logs(), P("store/C")}, options);
  ASSERT_TRUE(process.WaitForStderr("[y/N] ", std::chrono::seconds(30))) << process.err();
  fs::rename(P("store/C"), P("store/C-old"));
  fs::create_directory_symlink(P("outside"), P("store/C"));
  process.Type("y\n");
  EXPECT_EQ(process.Wait(), 1) << process.err();
  EXPECT_EQ(tree_.Names("outside"), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(tree_.Names("store/C-old"), std::vector<std::string>{"a.txt"});
  EXPECT_THAT(process.OutLines(), Contains(P("store/C") + "/ - FAIL"));
  EXPECT_THAT(process.err(), HasSubstr("failed 1"));
  EXPECT_THAT(ReadDayLogs(Logs()).processing, ::testing::IsEmpty());
}

// The folder a run is given may hold the program itself (a folder picker
// opens in the program's folder on first use): it fails as a file in use,
// keeps its name and still starts; the rest of the folder is renamed.
TEST_F(CliBordersTest, TheRunningProgramIsNeverRenamed) {
#ifdef _WIN32
  const std::string program = "store/tool.exe";
#else
  const std::string program = "store/tool.bin";
#endif
  tree_.WriteFile("store/a.txt");
  fs::copy_file(FromBytes(CliPath()), FromBytes(P(program)));
  fs::permissions(FromBytes(P(program)), fs::perms::owner_all);
  CliProcess::Options options;
  options.executable = P(program);
  CliProcess process({"transform", "--yes", "--log-dir", Logs(), P("store")}, options);
  EXPECT_EQ(process.Wait(), 1) << process.err();
  EXPECT_THAT(process.OutLines(), Contains(P(program) + " - FAIL"));
  EXPECT_THAT(process.err(), HasSubstr("moved 1, failed 1"));
  EXPECT_TRUE(fs::exists(FromBytes(P(program))));
  EXPECT_TRUE(fs::exists(FromBytes(P("store/a^txtcv++"))));
}

// With --log-dir inside a listed folder, the run's own day files stay as
// they are (each fails as a file in use), and a restore afterwards finds
// nothing of them to undo.
TEST_F(CliBordersTest, TheRunsOwnDayFilesAreNeverRenamed) {
  tree_.WriteFile("store/a.txt");
  // The log folder is there from an earlier run, so the walk lists it.
  tree_.MakeFolder("store/logs");
  const std::string logs = P("store/logs");
  CliResult transform = RunCli({"transform", "-y", "--log-dir", logs, P("store")});
  EXPECT_EQ(transform.status, 1) << transform.err;
  EXPECT_THAT(transform.err, HasSubstr("moved 1, failed 2"));
  const std::vector<std::string> day_files = DayLogFiles(logs);
  ASSERT_EQ(day_files.size(), 2u);
  for (const std::string& file : day_files) {
    EXPECT_TRUE(fs::path(FromBytes(file)).extension() == ".Log") << file;
  }
  EXPECT_EQ(tree_.Names("store"), (std::vector<std::string>{"a^txtcv++", "logs"}));
}

#ifndef _WIN32
// Holds the process's file-size limit at `bytes` (and ignores SIGXFSZ, so
// that a write past it is cut short instead of killing the writer) while
// the object lives; a child started meanwhile inherits both.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    saved_handler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_handler_);
  }
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
  void (*saved_handler_)(int) = nullptr;
};
#endif

// The day logs fill up during the run (a full disk, as the file-size limit
// gives it): the tool stops after the file in hand, names the record it
// could not write, exits 1. Every file renamed has its SUCC record but the
// one whose record was lost, which standard error names.
TEST_F(CliBordersTest, ALogThatFillsUpStopsTheRunAndNoMoveGoesUnrecorded) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the file-size limit (RLIMIT_FSIZE) stands for a full disk";
#else
  constexpr int kFiles = 200;
  for (int k = 0; k < kFiles; ++k) tree_.WriteFile("store/f" + std::to_string(k) + ".txt");
  tree_.MakeFolder("logs");
  CliResult result;
  {
    FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.set());
    CliProcess process({"transform", "-y", "-q", "--log-dir", Logs(), P("store")});
    result.status = process.Wait();
    result.err = process.err();
  }
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("a log record could not be written"));
  EXPECT_THAT(result.err, HasSubstr("stopped"));

  std::set<std::string> recorded;
  for (const std::string& record : ReadDayLogs(Logs()).processing) {
    const std::size_t open = record.find(":[");
    const std::size_t arrow = record.find("] >> [");
    if (open != std::string::npos && arrow != std::string::npos) {
      recorded.insert(fs::path(record.substr(open + 2, arrow - open - 2)).filename().string());
    }
  }
  int moved = 0;
  int unrecorded = 0;
  for (const std::string& name : tree_.Names("store")) {
    if (name.find("^txtcv++") == std::string::npos) continue;
    ++moved;
    const std::string original = name.substr(0, name.size() - 8) + ".txt";
    if (recorded.count(original) != 0) continue;
    ++unrecorded;
    EXPECT_THAT(result.err, HasSubstr("SUCC")) << result.err;
    EXPECT_THAT(result.err, HasSubstr(P("store/" + original) + "] >> [")) << original;
  }
  EXPECT_LE(unrecorded, 1);
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, kFiles) << "the run went on after the log filled up";
  for (const std::string& file : DayLogFiles(Logs())) {
    const std::string bytes = tree_.ReadFile("logs/" + fs::path(file).filename().string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << file << " ends inside a record";
  }
#endif
}

#ifndef _WIN32
// Today's date as the day files are named by it, "YYYY-MM-DD" (only the
// POSIX test below needs it).
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}
#endif

// A day file's path that holds something other than a plain file: a link
// (whose target a run of an administrator would append to) or a FIFO
// (which would hang the tool). The tool refuses before renaming anything
// and leaves the target as it was.
TEST_F(CliBordersTest, ADayFilePathThatIsNoPlainFileIsRefusedBeforeRenaming) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: symbolic links and FIFOs as a day file";
#else
  struct Row {
    const char* name;
    std::string file;  // in the log folder
    bool fifo;
  };
  for (const Row& row : {Row{"LinkAsGeneralLog", Today() + ".Log", false},
                         Row{"LinkAsProcessingLog", Today() + "처리결과.Log", false},
                         Row{"FifoAsProcessingLog", Today() + "처리결과.Log", true}}) {
    SCOPED_TRACE(row.name);
    TempFolder tree;
    tree.WriteFile("store/a.txt");
    tree.WriteFile("elsewhere/target", "untouched");
    tree.MakeFolder("logs");
    const std::string at = tree.Path("logs/" + row.file);
    if (row.fifo) {
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    } else {
      fs::create_symlink(tree.Path("elsewhere/target"), at);
    }
    CliProcess process({"transform", "-y", "--log-dir", tree.Path("logs"), tree.Path("store")});
    EXPECT_EQ(process.Wait(std::chrono::seconds(20)), 2) << process.err();
    EXPECT_THAT(process.err(), HasSubstr("nothing renamed"));
    EXPECT_EQ(tree.Names("store"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(tree.ReadFile("elsewhere/target"), "untouched");
  }
#endif
}

}  // namespace
}  // namespace morwick::testing
