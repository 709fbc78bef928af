// morwick-cli survey as a process on real temporary trees: its counts and
// paths for a store holding every kind, its JSON read back by a strict
// reader, --list, and that its kinds are what a real transform and restore
// then do; that it changes nothing and asks nothing; a folder it cannot
// read, a stop signal, and the command lines it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/cli_tree.h"
#include "tests/json_reader.h"

namespace morwick::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

// No move of the store below would fail: the two fails kinds are empty.
const std::vector<std::string> kKinds = {
    "transform",    "lossy",          "transformed", "foreign",         "untouched",
    "hidden-files", "hidden-folders", "unreadable",  "transform-fails", "restore-fails"};

// The store, relative to store/, each entry with the kind the survey must
// give it. Three folders are listed: store, store/sub, store/sub/deeper;
// the hidden folders are not, nor anything in them.
struct Entry {
  const char* relative;
  const char* kind;
};
const std::vector<Entry> kStore = {
    {"report.docx", "transform"},
    {"a.tar.gz", "transform"},
    {"a^b.txt", "transform"},
    {"sub/보고서.hwp", "transform"},
    {"sub/deeper/x.txt", "transform"},
    {"sub/deeper/y.txt", "transform"},
    {"sub/deeper/z.txt", "transform"},
    {"a.b^c", "lossy"},
    {"sub/x.cv++y", "lossy"},
    {"done^txtcv++", "transformed"},
    {"sub/a.tar^gzcv++", "transformed"},
    {"sub/사진^jpgcv++", "transformed"},
    {"note^cv++.txt", "foreign"},  // a transform renames it too
    {"a^cv++b", "foreign"},
    {"sub/report^docxcv++.bak", "foreign"},  // a transform renames it too
    {"README", "untouched"},
    {"photo.cv++", "untouched"},
    {"sub/x.jpgcv++", "untouched"},
    {".hidden.txt", "hidden-files"},
    {"sub/.secret.doc", "hidden-files"},
    {".hid", "hidden-folders"},
    {"sub/.cache", "hidden-folders"},
};
// What lies inside the hidden folders, never counted.
const std::vector<const char*> kInsideHidden = {".hid/inner.txt", "sub/.cache/c^txtcv++"};

class CliSurveyTest : public ::testing::Test {
 protected:
  void MakeStore() {
    for (const Entry& entry : kStore) {
      const std::string kind = entry.kind;
      if (kind == "hidden-folders") {
        tree_.MakeFolder(std::string("store/") + entry.relative);
      } else {
        tree_.WriteFile(std::string("store/") + entry.relative);
      }
    }
    for (const char* inside : kInsideHidden) tree_.WriteFile(std::string("store/") + inside);
    for (const Entry& entry : kStore) {
      const std::string kind = entry.kind;
      if (kind == "hidden-files" || kind == "hidden-folders") {
        tree_.Hide(std::string("store/") + entry.relative);
      }
    }
  }
  // The full path of `relative` in store/, as the tool prints it.
  std::string S(const std::string& relative = "") const {
    return tree_.Path(relative.empty() ? "store" : "store/" + relative);
  }
  // The full paths the store holds of `kind`.
  std::set<std::string> Expected(const std::string& kind) const {
    std::set<std::string> paths;
    for (const Entry& entry : kStore) {
      if (entry.kind == kind) paths.insert(S(entry.relative));
    }
    return paths;
  }
  // Every path of `kind` as `survey --list` prints it.
  std::set<std::string> Listed(const std::string& kind) {
    CliResult result = RunCli({"survey", "--list", kind, S()});
    EXPECT_EQ(result.status, 0) << result.err;
    return std::set<std::string>(result.lines.begin(), result.lines.end());
  }
  // Those of `paths` that are gone from the disk.
  static std::set<std::string> Gone(const std::set<std::string>& paths) {
    std::set<std::string> gone;
    for (const std::string& path : paths) {
      std::error_code ignored;
      if (!fs::exists(fs::symlink_status(FromBytes(path), ignored))) gone.insert(path);
    }
    return gone;
  }

  TempFolder tree_;
};

// The text report: per kind a line with its count, then its first paths
// (at most five), then "... and N more".
struct KindLines {
  long long count = -1;
  std::vector<std::string> paths;
  long long more = 0;
};
std::map<std::string, KindLines> ReadTextReport(const std::vector<std::string>& lines,
                                                std::string& total) {
  static const std::regex head("^([a-z-]+) +([0-9]+)  .+$");
  static const std::regex more("^  \\.\\.\\. and ([0-9]+) more$");
  std::map<std::string, KindLines> kinds;
  KindLines* current = nullptr;
  for (const std::string& line : lines) {
    std::smatch match;
    if (line.rfind("total: ", 0) == 0) {
      total = line;
    } else if (std::regex_match(line, match, head)) {
      current = &kinds[match[1].str()];
      current->count = std::stoll(match[2].str());
    } else if (current != nullptr && std::regex_match(line, match, more)) {
      current->more = std::stoll(match[1].str());
    } else if (current != nullptr && line.rfind("  ", 0) == 0) {
      current->paths.push_back(line.substr(2));
    } else {
      ADD_FAILURE() << "a line of no report: " << line;
    }
  }
  return kinds;
}

TEST_F(CliSurveyTest, TextReportCountsEveryKindAndNamesItsFirstPaths) {
  MakeStore();
  CliResult result = RunCli({"survey", S()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, IsEmpty());
  std::string total;
  const std::map<std::string, KindLines> kinds = ReadTextReport(result.lines, total);
  ASSERT_EQ(kinds.size(), kKinds.size());
  for (const std::string& kind : kKinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(kinds.count(kind), 1u);
    const KindLines& lines = kinds.at(kind);
    const std::set<std::string> expected = Expected(kind);
    EXPECT_EQ(lines.count, static_cast<long long>(expected.size()));
    EXPECT_EQ(lines.paths.size(), std::min<std::size_t>(expected.size(), 5));
    EXPECT_EQ(lines.more, static_cast<long long>(expected.size() - lines.paths.size()));
    for (const std::string& path : lines.paths) EXPECT_EQ(expected.count(path), 1u) << path;
  }
  EXPECT_THAT(result.out, HasSubstr("(2 of them a transform renames too)"));
  EXPECT_EQ(total,
            "total: 18 files in 3 folders (0 unreadable); not looked at: 2 hidden files, 2 "
            "hidden folders");
}

TEST_F(CliSurveyTest, JsonReportParsesAndHoldsTheSameCounts) {
  MakeStore();
  CliResult result = RunCli({"survey", "--json", S()});
  EXPECT_EQ(result.status, 0) << result.err;
  std::string error;
  const std::optional<JsonValue> json = ParseJson(result.out, &error);
  ASSERT_TRUE(json) << error << "\n" << result.out;
  EXPECT_EQ((*json)["folders"].number, 3);
  EXPECT_EQ((*json)["folders_read"].number, 3);
  EXPECT_EQ((*json)["files"].number, 18);
  EXPECT_FALSE((*json)["stopped"].boolean);
  EXPECT_TRUE((*json)["unreadable_folders"].items.empty());
  const JsonValue& kinds = (*json)["kinds"];
  EXPECT_EQ(kinds.Keys(), kKinds);
  for (const std::string& kind : kKinds) {
    SCOPED_TRACE(kind);
    const std::set<std::string> expected = Expected(kind);
    EXPECT_EQ(kinds[kind]["count"].number, static_cast<double>(expected.size()));
    const JsonValue& first = kinds[kind]["first"];
    EXPECT_EQ(first.items.size(), std::min<std::size_t>(expected.size(), 5));
    for (const JsonValue& name : first.items) {
      EXPECT_EQ(expected.count(name["path"].string), 1u) << name["path"].string;
      EXPECT_FALSE(name.Has("path_hex"));
    }
  }
  EXPECT_EQ(kinds["foreign"]["transform_renames"].number, 2);
}

TEST_F(CliSurveyTest, ListPrintsEveryPathOfOneKindAndNothingElse) {
  MakeStore();
  for (const std::string& kind : kKinds) {
    SCOPED_TRACE(kind);
    CliResult result = RunCli({"survey", "--list", kind, S()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    const std::set<std::string> expected = Expected(kind);
    EXPECT_THAT(result.lines, UnorderedElementsAreArray(expected));
  }
}

// The survey's kinds are what the runs then do: a transform moves the
// transform and lossy files and the foreign ones it counted; a restore
// after it gives back the transform files and no lossy one.
TEST_F(CliSurveyTest, KindsAreWhatATransformAndARestoreThenDo) {
  MakeStore();
  std::map<std::string, std::set<std::string>> listed;
  for (const std::string& kind : kKinds) listed[kind] = Listed(kind);
  CliResult json_result = RunCli({"survey", "--json", S()});
  const std::optional<JsonValue> json = ParseJson(json_result.out);
  ASSERT_TRUE(json) << json_result.out;
  const auto foreign_forward =
      static_cast<std::size_t>((*json)["kinds"]["foreign"]["transform_renames"].number);
  std::set<std::string> every;
  for (const auto& [kind, paths] : listed) every.insert(paths.begin(), paths.end());

  CliResult transform = RunCli({"transform", "-y", "-q", "--log-dir", tree_.Path("logs"), S()});
  EXPECT_EQ(transform.status, 0) << transform.err;
  const std::set<std::string> moved = Gone(every);
  std::set<std::string> expected_moved = listed["transform"];
  expected_moved.insert(listed["lossy"].begin(), listed["lossy"].end());
  std::set<std::string> foreign_moved;
  for (const std::string& path : moved) {
    if (expected_moved.count(path) == 0) foreign_moved.insert(path);
  }
  EXPECT_EQ(Gone(expected_moved), expected_moved) << "a transform or lossy file stayed";
  EXPECT_EQ(foreign_moved.size(), foreign_forward);
  for (const std::string& path : foreign_moved)
    EXPECT_EQ(listed["foreign"].count(path), 1u) << path;
  EXPECT_THAT(
      transform.err,
      HasSubstr("moved " + std::to_string(expected_moved.size() + foreign_forward) + ", failed 0"));

  CliResult restore = RunCli({"restore", "-y", "-q", "--log-dir", tree_.Path("logs"), S()});
  EXPECT_EQ(restore.status, 0) << restore.err;
  // Back: the transform files and the foreign ones the transform moved.
  // Gone: the lossy files, the transformed ones (restored) and the foreign
  // ones the transform had left (renamed by the restore).
  std::set<std::string> expected_gone = listed["lossy"];
  expected_gone.insert(listed["transformed"].begin(), listed["transformed"].end());
  for (const std::string& path : listed["foreign"]) {
    if (foreign_moved.count(path) == 0) expected_gone.insert(path);
  }
  EXPECT_EQ(Gone(every), expected_gone);
}

// A restore over the surveyed store moves exactly the transformed and the
// foreign files; a transform after it gives every transformed name back.
TEST_F(CliSurveyTest, ARestoreMovesTheTransformedAndForeignFilesAndNoOthers) {
  MakeStore();
  const std::set<std::string> transformed = Listed("transformed");
  const std::set<std::string> foreign = Listed("foreign");
  std::set<std::string> every;
  for (const std::string& kind : kKinds) {
    const std::set<std::string> paths = Listed(kind);
    every.insert(paths.begin(), paths.end());
  }
  std::set<std::string> expected = transformed;
  expected.insert(foreign.begin(), foreign.end());

  CliResult restore = RunCli({"restore", "-y", "-q", "--log-dir", tree_.Path("logs"), S()});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(Gone(every), expected);

  CliResult transform = RunCli({"transform", "-y", "-q", "--log-dir", tree_.Path("logs"), S()});
  EXPECT_EQ(transform.status, 0) << transform.err;
  EXPECT_THAT(Gone(transformed), IsEmpty()) << "a transformed name did not come back";
}

// No log, no question (standard input is a terminal, and nothing is typed),
// nothing renamed; not even the log folder beside the program appears.
TEST_F(CliSurveyTest, ChangesNothingWritesNoLogAndAsksNothing) {
#ifdef _WIN32
  const std::string program = "bin/morwick-cli.exe";
#else
  const std::string program = "bin/morwick-cli";
#endif
  MakeStore();
  tree_.MakeFolder("bin");
  fs::copy_file(FromBytes(CliPath()), FromBytes(tree_.Path(program)));
  const std::set<std::string> before = tree_.Snapshot("");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"survey", S()},
                                               {"survey", "--json", S()},
                                               {"survey", "--list", "transform", S()}}) {
    CliProcess::Options options;
    options.executable = tree_.Path(program);
    options.stdin_terminal = true;
    CliProcess process(args, options);
    EXPECT_EQ(process.Wait(std::chrono::seconds(30)), 0) << process.err();
    EXPECT_THAT(process.err(), ::testing::Not(HasSubstr("[y/N]")));
  }
  EXPECT_EQ(tree_.Snapshot(""), before);
}

// Names JSON must escape, and a POSIX name that is not UTF-8: the JSON
// gives each exactly (the latter in hex), --list as its very bytes.
TEST_F(CliSurveyTest, AwkwardNamesAreExactInJsonAndInTheList) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names hold no line break, quote or backslash, and are "
                  "UTF-16, never bytes";
#else
  const std::vector<std::string> names = {"bad\xff.txt", "line\nbreak\x01.txt", "q\"uote.doc",
                                          "back\\slash.txt", "tab\tname.txt"};
  for (const std::string& name : names) tree_.WriteFile("store/" + name);
  CliResult result = RunCli({"survey", "--json", S()});
  EXPECT_EQ(result.status, 0) << result.err;
  std::string error;
  const std::optional<JsonValue> json = ParseJson(result.out, &error);
  ASSERT_TRUE(json) << error << "\n" << result.out;
  const JsonValue& first = (*json)["kinds"]["transform"]["first"];
  EXPECT_EQ((*json)["kinds"]["transform"]["count"].number, 5);
  std::set<std::string> exact;
  for (const JsonValue& entry : first.items) {
    if (!entry.Has("path_hex")) {
      exact.insert(entry["path"].string);
      continue;
    }
    // The one name that is not UTF-8: U+FFFD in "path", its bytes in hex.
    EXPECT_EQ(entry["path"].string, S("bad\xEF\xBF\xBD.txt"));
    std::string bytes;
    const std::string& hex = entry["path_hex"].string;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    exact.insert(bytes);
  }
  EXPECT_EQ(exact.size(), 5u);
  for (const std::string& path : exact) {
    EXPECT_TRUE(std::count(names.begin(), names.end(), fs::path(path).filename().string())) << path;
  }

  // --list writes each path's bytes and a line break: the one with a line
  // break in it spans two lines.
  CliResult list = RunCli({"survey", "--list", "transform", S()});
  EXPECT_EQ(list.status, 0) << list.err;
  std::vector<std::string> expected_lines;
  for (const std::string& name : names) expected_lines.push_back(S(name));
  std::vector<std::string> got = list.lines;
  // Join the two halves of the line-break name back for the comparison.
  const auto half = std::find(got.begin(), got.end(), S("line"));
  ASSERT_NE(half, got.end()) << list.out;
  ASSERT_NE(half + 1, got.end());
  *half += "\n" + *(half + 1);
  got.erase(half + 1);
  EXPECT_THAT(got, UnorderedElementsAreArray(expected_lines));
#endif
}

#ifndef _WIN32
// A chain of folders below `top` whose last folder's path is just longer
// than PATH_MAX, so that no call can open it by its path, not even root's;
// made and removed through descriptors, since no call takes the whole path.
class TooDeepFolder {
 public:
  explicit TooDeepFolder(const std::string& top) : path_(top) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) ADD_FAILURE() << "cannot open " << top;
    while (fd >= 0 && path_.size() < PATH_MAX) {
      if (mkdirat(fd, kName.c_str(), 0755) != 0) ADD_FAILURE() << "mkdirat under " << path_;
      fds_.push_back(fd);
      fd = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      path_ += "/" + kName;
    }
    if (fd >= 0) fds_.push_back(fd);
  }
  ~TooDeepFolder() {
    for (std::size_t i = fds_.size(); i-- > 1;) {
      close(fds_[i]);
      unlinkat(fds_[i - 1], kName.c_str(), AT_REMOVEDIR);
    }
    if (!fds_.empty()) close(fds_[0]);
  }
  TooDeepFolder(const TooDeepFolder&) = delete;
  TooDeepFolder& operator=(const TooDeepFolder&) = delete;

  // Its full path.
  const std::string& path() const { return path_; }
  // The full path of the folder that holds it.
  std::string parent() const { return path_.substr(0, path_.size() - kName.size() - 1); }

 private:
  const std::string kName = std::string(200, 'd');
  std::string path_;
  std::vector<int> fds_;
};
#endif

// A folder that cannot be opened is named on standard error and in the
// JSON; the rest is counted, and the exit status is 1.
TEST_F(CliSurveyTest, AFolderThatCannotBeReadIsNamedAndExitsWithOne) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the unreadable folder is one whose path is longer than PATH_MAX, "
                  "which Windows reads in the extended-length form (and Wine runs as root here, "
                  "so no permission keeps a folder closed)";
#else
  tree_.WriteFile("store/a.txt");
  tree_.WriteFile("store/deep/b^txtcv++");
  TooDeepFolder deep(tree_.Path("store/deep"));
  CliResult result = RunCli({"survey", "--json", S()});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("morwick-cli: cannot read the folder " + deep.path() +
                                    ": could not be opened"));
  std::string error;
  const std::optional<JsonValue> json = ParseJson(result.out, &error);
  ASSERT_TRUE(json) << error;
  const JsonValue& unreadable = (*json)["unreadable_folders"];
  ASSERT_EQ(unreadable.items.size(), 1u);
  EXPECT_EQ(unreadable[0]["path"].string, deep.path());
  EXPECT_EQ(unreadable[0]["reason"].string, "could not be opened");
  EXPECT_EQ((*json)["kinds"]["unreadable"]["count"].number, 1);
  const double folders = (*json)["folders"].number;
  EXPECT_GT(folders, 3);  // store, deep and the chain down to the one too deep
  EXPECT_EQ((*json)["folders_read"].number, folders - 1);
  EXPECT_EQ((*json)["kinds"]["transform"]["count"].number, 1);
  EXPECT_EQ((*json)["kinds"]["transformed"]["count"].number, 1);

  CliResult text = RunCli({"survey", S()});
  EXPECT_EQ(text.status, 1);
  EXPECT_THAT(text.out, HasSubstr("  " + deep.path() + " (could not be opened)"));
  CliResult list = RunCli({"survey", "--list", "unreadable", S()});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.lines, std::vector<std::string>{deep.path()});
#endif
}

// A stop signal while the survey lists its paths: it ends there, says so
// and exits with 130; what it printed are whole paths of the kind.
struct StopCase {
  const char* name;
  StopSignal signal;
};
void PrintTo(const StopCase& row, std::ostream* os) { *os << row.name; }

class CliSurveyStopTest : public CliSurveyTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CliSurveyStopTest, StopsWithOneHundredThirty) {
  if (GetParam().signal == StopSignal::kTerminate && RunsUnderWine()) {
    GTEST_SKIP() << "POSIX only: Wine's console passes on Ctrl-C alone (GenerateConsoleCtrlEvent "
                    "refuses Ctrl-Break), so the second stop signal cannot be sent there";
  }
  // Long names, so that the list fills the pipe many times over and the
  // survey is still writing when the signal comes.
  constexpr int kFiles = 3000;
  std::set<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = std::string(150, 'n') + std::to_string(i) + ".txt";
    tree_.WriteFile("store/" + name);
    paths.insert(S(name));
  }
  CliProcess::Options options;
  options.stoppable = true;
  CliProcess process({"survey", "--list", "transform", S()}, options);
  ASSERT_TRUE(process.WaitForStdoutLines(1, std::chrono::seconds(30))) << process.err();
  ASSERT_TRUE(process.Stop(GetParam().signal));
  EXPECT_EQ(process.Wait(), 130) << process.err();
  EXPECT_THAT(process.err(), HasSubstr("stopped before the survey's end"));
  const std::vector<std::string> lines = process.OutLines();
  EXPECT_LT(lines.size(), static_cast<std::size_t>(kFiles));
  for (const std::string& line : lines) EXPECT_EQ(paths.count(line), 1u) << line;
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSurveyStopTest,
                         ::testing::Values(StopCase{"Interrupt", StopSignal::kInterrupt},
                                           StopCase{"Terminate", StopSignal::kTerminate}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

// A stop signal while the folders are still listed ends the survey there,
// before any report. The walk is made slow by links that each lead through
// a chain of links spelled with thousands of "./" parts (the chain is
// hidden, so only the links are walked).
TEST_F(CliSurveyTest, AStopDuringTheWalkEndsItWithOneHundredThirtyAndNoReport) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the slow walk is made of symbolic links, which the fixture cannot "
                  "make on Windows (MinGW's create_symlink is not implemented)";
#else
  std::string pad;
  for (int i = 0; i < 2000; ++i) pad += "./";
  tree_.MakeFolder("store/.chain/end");
  std::string previous = "end";
  for (int k = 0; k < 36; ++k) {
    const std::string name = "c" + std::to_string(k);
    tree_.MakeLink(pad + previous, "store/.chain/" + name);
    previous = name;
  }
  for (int i = 0; i < 150; ++i) {
    const std::string folder = "store/d" + std::to_string(i);
    tree_.MakeFolder(folder);
    for (int j = 0; j < 12; ++j) {
      tree_.MakeLink("../.chain/" + previous, folder + "/l" + std::to_string(j));
    }
  }
  CliProcess::Options options;
  options.stderr_terminal = true;
  options.stoppable = true;
  CliProcess process({"survey", "--json", S()}, options);
  ASSERT_TRUE(process.WaitForStderr("listing folders: ", std::chrono::seconds(30)))
      << "the walk ended before it was shown: " << process.err();
  ASSERT_TRUE(process.Stop(StopSignal::kInterrupt));
  EXPECT_EQ(process.Wait(std::chrono::seconds(30)), 130) << process.err();
  EXPECT_THAT(process.err(), HasSubstr("morwick-cli: stopped while listing the folders"));
  EXPECT_THAT(process.out(), IsEmpty());
#endif
}

TEST_F(CliSurveyTest, UsageAndFolderErrorsExitWithTwoAndSurveyNothing) {
  tree_.WriteFile("store/a.txt");
  tree_.WriteFile("file.txt");
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {{"survey", "--list", "all", S()}, "unknown KIND 'all'"},
           {{"survey", "--yes", S()}, "survey takes only --json and --list"},
           {{"survey", S(), tree_.Path("missing")}, tree_.Path("missing") + ": no such folder"},
           {{"survey", tree_.Path("file.txt")}, tree_.Path("file.txt") + ": not a folder"},
       }) {
    SCOPED_TRACE(row.message);
    CliResult result = RunCli(row.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(result.err, HasSubstr("morwick-cli: " + row.message));
  }
}

}  // namespace
}  // namespace morwick::testing
