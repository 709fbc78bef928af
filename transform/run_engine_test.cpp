#include "transform/run_engine.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "log/log_file.h"
#include "log/testing/log_records.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/faulty_append_file.h"
#include "platform/would_move.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/log_bytes.h"
#include "platform/testing/move_by_link.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick {

void PrintTo(RunDirection direction, std::ostream* out) {
  *out << (direction == RunDirection::kTransform ? "transform" : "restore");
}

namespace {

using testing::FixedClock;
using testing::LogBytes;
using testing::ReadBytes;
using testing::TempFolder;
namespace fs = std::filesystem;

std::string U8(const std::u16string& text) { return platform::ToUtf8(text); }
std::u16string U16(const std::string& text) { return platform::FromUtf8(text); }

// The delimiter between a folder path and a name, as UTF-8.
const std::string kDelimiter = U8(std::u16string(1, platform::kPathDelimiter));

// Expected records are written in UTF-8; the logs hold them in their own
// encoding (the ANSI code page on Windows).
std::vector<std::string> InLog(const std::vector<std::string>& records) {
  std::vector<std::string> bytes;
  for (const auto& record : records) bytes.push_back(LogBytes(record));
  return bytes;
}

const char* BarName(RunProgressBar bar) { return bar == RunProgressBar::kPath ? "path" : "file"; }
int BarIndex(RunProgressBar bar) { return bar == RunProgressBar::kPath ? 0 : 1; }
int LabelIndex(RunLabel label) { return label == RunLabel::kPath ? 0 : 1; }

enum class ThrowKind { kCore, kStandard, kOther };

// Stands in for the window: gives a run its folder list, stop request and
// policies, records every call the engine makes, shows the activity lines
// and the bars and labels as plain values, and lets a test act inside the
// pumps.
class TestHost : public RunObserver {
 public:
  std::vector<std::u16string> folders;
  // The identities the folders had when listed; a folder without one is
  // taken as listed when the run begins.
  std::map<int, std::optional<platform::FolderId>> listed_ids;
  // The folder list the run reads, made from `folders` when it begins; a
  // test may change it in a pump.
  TargetFolderList list;
  RunStopRequest stop;
  // Showing this line makes the stop request (a click handled in its pump).
  std::optional<std::u16string> stop_at_line;
  // AddLog of this line throws (a full view); the run has recorded it already.
  std::optional<std::u16string> throw_at_line;
  ThrowKind throw_kind = ThrowKind::kCore;
  // Runs inside every pump; PreviousCall() tells which point of the run it is.
  std::function<void(TestHost&)> on_pump;
  bool records_unread_folders = false;
  FolderIdentity folder_identity = FolderIdentity::kNumber;
  bool shows_lost_records = false;
  // The files no run may rename; unset: the running program's.
  std::optional<std::vector<std::u16string>> program_files;

  std::vector<std::string> calls;
  std::vector<std::u16string> activity;  // oldest first
  std::vector<std::tuple<FileOutcome, std::string, std::string>> handled;
  std::vector<platform::MoveError> errors;  // each handled file's
  int pumps = 0;
  int position[2] = {-1, -1};
  int maximum[2] = {-1, -1};
  std::u16string label[2];

  // The call just before the pump that is running now.
  const std::string& PreviousCall() const { return calls[calls.size() - 2]; }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

  // What the window would give a run: the list made now from `folders`,
  // its own stop request, "TForm1" as the records' sender.
  RunInput Input(RunDirection direction, const std::vector<FolderMoves>* plan = nullptr) {
    list.Clear();
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const auto listed = listed_ids.find(static_cast<int>(i));
      list.Append(folders[i],
                  listed != listed_ids.end() ? listed->second : platform::GetFolderId(folders[i]));
    }
    return RunInput{.direction = direction,
                    .folders = list,
                    .stop = stop,
                    .sender_name = u"TForm1",
                    .plan = plan,
                    .records_unread_folders = records_unread_folders,
                    .folder_identity = folder_identity,
                    .program_files = program_files ? *program_files : RunningProgramFiles()};
  }

  void SetProgressPosition(RunProgressBar bar, int value) override {
    calls.push_back(std::string("SetPosition ") + BarName(bar) + " " + std::to_string(value));
    position[BarIndex(bar)] = value;
  }
  void SetProgressMax(RunProgressBar bar, int value) override {
    calls.push_back(std::string("SetMax ") + BarName(bar) + " " + std::to_string(value));
    maximum[BarIndex(bar)] = value;
  }
  void SetLabelText(RunLabel which, const std::u16string& text) override {
    calls.push_back(std::string(which == RunLabel::kPath ? "Label path " : "Label file ") +
                    U8(text));
    label[LabelIndex(which)] = text;
  }
  void AddLog(const std::u16string& line) override {
    calls.push_back("AddLog " + U8(line));
    if (throw_at_line == line) Throw();
    activity.push_back(line);
    if (stop_at_line == line) stop.Request();  // as if clicked in the pump after it
  }
  void PumpEvents() override {
    calls.push_back("Pump");
    ++pumps;
    if (on_pump) on_pump(*this);
  }
  void FileHandled(FileOutcome outcome, const std::u16string& old_path,
                   const std::u16string& new_path, platform::MoveError error) override {
    calls.push_back("FileHandled");
    handled.emplace_back(outcome, U8(old_path), U8(new_path));
    errors.push_back(error);
  }
  std::vector<std::pair<FolderTrouble, std::string>> troubles;
  std::vector<std::string> lost;
  void FolderTroubled(FolderTrouble trouble, const std::u16string& path) override {
    troubles.emplace_back(trouble, U8(path));
  }
  bool RecordLost(const std::u16string& record) override {
    lost.push_back(U8(record));
    return shows_lost_records;
  }

 private:
  void Throw() {
    switch (throw_kind) {
      case ThrowKind::kCore:
        throw Exception(u"보기가 가득 찼습니다");
      case ThrowKind::kStandard:
        throw std::runtime_error("view is full");
      case ThrowKind::kOther:
        throw 7;
    }
  }
};

// A record line after its time stamp "[HH:NN:SS ZZZ]".
std::string Record(const std::string& mark, const std::string& function_name,
                   const std::string& message) {
  return mark + ":" + function_name + std::string(20 - function_name.size(), ' ') + ":" + message;
}
std::string Info(const std::string& function_name, const std::string& message) {
  return Record("I", function_name, message);
}
std::string ActivityCopy(const std::string& line) { return Info("TForm1", line); }
std::string MappingRecord(const std::string& from, const std::string& to) {
  return Info("", "[" + from + "] > {" + to + "]");
}

// Folder immutability, as chattr +i / -i sets it; false where the system
// has no such flag (the tests that need it are skipped there).
bool SetImmutable(const fs::path& folder, bool immutable) {
#ifndef __linux__
  (void)folder;
  (void)immutable;
  return false;
#else
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
#endif
}

class RunEngineTest : public ::testing::Test {
 protected:
  RunEngineTest()
      : general_(lgInfomation, u"", LogEnvironment()),
        processing_(lgInfomation, u"처리결과", LogEnvironment()) {}

  ~RunEngineTest() override {
    for (const auto& folder : immutable_) SetImmutable(folder, false);
  }

  TLogFile::Environment LogEnvironment() {
    TLogFile::Environment environment;
    environment.log_folder = tree_.Text("logs") + platform::kPathDelimiter;
    environment.clock = &clock_;
    return environment;
  }

  RunLogs Logs() { return RunLogs{general_, processing_}; }

  // The record lines of a log, after their time stamps, as the file holds
  // them (compare with InLog); header blocks left out.
  static std::vector<std::string> Records(const TLogFile& log) {
    if (log.FileName().empty()) return {};
    return testing::ReadRecordLines(testing::FromText(log.FileName()));
  }
  std::vector<std::string> GeneralRecords() const { return Records(general_); }
  std::vector<std::string> ProcessingRecords() const { return Records(processing_); }
  std::vector<std::string> Activity() const {
    std::vector<std::string> lines;
    for (const auto& line : host_.activity) lines.push_back(U8(line));
    return lines;
  }

  std::string P(const std::string& relative) const { return tree_.Path(relative); }
  std::string Dir(const std::string& relative) const { return P(relative) + kDelimiter; }
  std::u16string Dir16(const std::string& relative) const {
    return tree_.Text(relative) + platform::kPathDelimiter;
  }
  void List(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) host_.folders.push_back(tree_.Text(folder));
  }

  // The plain files of a folder in the order the file system lists them.
  std::vector<std::string> ScanOrder(const std::string& relative) const {
    std::vector<std::string> names;
    for (const std::string& name : tree_.Names(relative)) {
      const std::string entry = relative + "/" + name;
      if (!tree_.IsFolder(entry) && !tree_.IsHidden(entry)) names.push_back(name);
    }
    return names;
  }
  // Every file of a folder, hidden ones included.
  std::set<std::string> NamesIn(const std::string& relative) const {
    std::set<std::string> names;
    for (const std::string& name : tree_.Names(relative)) {
      if (!tree_.IsFolder(relative + "/" + name)) names.insert(name);
    }
    return names;
  }
  std::string Content(const std::string& relative) const { return tree_.ReadFile(relative); }

  void Run(RunDirection direction) { RunFolders(host_.Input(direction), host_, Logs()); }

  // Makes `relative` immutable for the test's length; false where the file
  // system does not allow it.
  bool MakeImmutable(const std::string& relative) {
    if (!SetImmutable(tree_.Path(relative), true)) return false;
    immutable_.push_back(tree_.Path(relative));
    return true;
  }

  FixedClock clock_{{2024, 5, 6, 10, 20, 30, 456}};
  TempFolder tree_;
  TLogFile general_;
  TLogFile processing_;
  TestHost host_;
  std::vector<fs::path> immutable_;
};

// ---------------------------------------------------------------------------
// Whole runs over a tree of every name of the forward table

struct TreeFile {
  const char* folder;
  const char* before;       // as made
  const char* transformed;  // after a transform run
  const char* restored;     // after a restore run over the transformed tree
  bool posix_only = false;  // a name Windows cannot hold
};

// Three folders so that no name meets its own transformed twin. ".htaccess"
// of the table is hidden (a leading dot on POSIX, the attribute on Windows):
// never listed, never renamed. "abc." keeps its dot on Windows too, where
// the core acts on names in the extended-length form. On Windows the tree
// leaves out "a.b\c": "\" is the delimiter there. It is skipped either way,
// so the count lines are the same.
const std::vector<TreeFile> kTree = {
    {"A", "report.docx", "report^docxcv++", "report.docx"},
    {"A", "a.tar^gzcv++", "a.tar^gzcv++", "a.tar.gz"},
    {"A", "보고서.hwp", "보고서^hwpcv++", "보고서.hwp"},
    {"A", "README", "README", "README"},
    {"A", "abc.", "abc^cv++", "abc."},
    {"A", "photo.cv++", "photo.cv++", "photo.cv++"},
    {"A", "a^b.txt", "a^b^txtcv++", "a^b.txt"},
    {"A", "a.b", "a^bcv++", "a.b"},
    {"A/sub", "x.jpgcv++", "x.jpgcv++", "x.jpgcv++"},
    {"A/sub", "cv++.txt", "cv++^txtcv++", "cv++.txt"},
    {"A/sub", "ab", "ab", "ab"},
    {"A/sub", "photo.CV++", "photo^CV++cv++", "photo.CV++"},
    {"A/sub", "a.b\\c", "a.b\\c", "a.b\\c", true},
    {"A/sub", "a.b^c", "a^b^ccv++", "a^b.c"},
    {"A/sub", "x.cv++y", "x^cv++ycv++", "x.ycv++"},
    {"B", "report^docxcv++", "report^docxcv++", "report.docx"},
    {"B", "a.tar.gz", "a.tar^gzcv++", "a.tar.gz"},
};
const std::vector<std::string> kTreeFolders = {"A", "A/sub", "B"};

bool InTree(const TreeFile& file) {
#ifdef _WIN32
  return !file.posix_only;
#else
  (void)file;
  return true;
#endif
}

enum Column { kBefore, kTransformed, kRestored };
const char* NameIn(const TreeFile& file, Column column) {
  return column == kBefore        ? file.before
         : column == kTransformed ? file.transformed
                                  : file.restored;
}

struct RunStep {
  RunDirection direction;
  Column from;
  Column to;
  std::vector<std::string> count_lines;  // one per folder of kTreeFolders
};

struct TreeRow {
  const char* name;
  std::vector<RunStep> steps;
};
void PrintTo(const TreeRow& row, std::ostream* out) { *out << row.name; }

class RunTreeTest : public RunEngineTest, public ::testing::WithParamInterface<TreeRow> {
 protected:
  void MakeTree() {
    for (const auto& file : kTree) {
      if (!InTree(file)) continue;
      tree_.WriteFile(std::string(file.folder) + "/" + file.before,
                      std::string("content of ") + file.before);
    }
    tree_.WriteFile("A/.htaccess", "hidden");
    tree_.Hide("A/.htaccess");
    List(kTreeFolders);
  }

  void RunAndCheck(const RunStep& step) {
    const std::size_t general_before = GeneralRecords().size();
    const std::size_t processing_before = ProcessingRecords().size();
    const std::size_t activity_before = host_.activity.size();
    host_.handled.clear();

    std::vector<std::string> activity = {"작업시작"};
    std::vector<std::string> general = {ActivityCopy("작업시작")};
    std::vector<std::string> processing;
    std::vector<std::tuple<FileOutcome, std::string, std::string>> handled;
    for (std::size_t f = 0; f < kTreeFolders.size(); ++f) {
      const std::string& folder = kTreeFolders[f];
      activity.push_back(Dir(folder));
      general.push_back(ActivityCopy(Dir(folder)));
      for (const std::string& name : ScanOrder(folder)) {
        const TreeFile& file = Row(folder, name, step.from);
        const std::string old_path = Dir(folder) + name;
        const std::string new_name = NameIn(file, step.to);
        if (new_name != name) {
          const std::string new_path = Dir(folder) + new_name;
          if (step.direction == RunDirection::kRestore) {
            general.push_back(MappingRecord(name, new_name));
          }
          processing.push_back(Info("SUCC", "[" + old_path + "] >> [" + new_path + "]"));
          activity.push_back(old_path);
          general.push_back(ActivityCopy(old_path));
          handled.emplace_back(FileOutcome::kMoved, old_path, new_path);
        } else {
          activity.push_back(old_path + " - SKIP");
          general.push_back(ActivityCopy(old_path + " - SKIP"));
          processing.push_back(Info("SIIP", old_path));
          handled.emplace_back(FileOutcome::kSkipped, old_path, "");
        }
      }
      activity.push_back(step.count_lines[f]);
      general.push_back(ActivityCopy(step.count_lines[f]));
    }

    Run(step.direction);

    const auto tail = [](const std::vector<std::string>& all, std::size_t from) {
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    EXPECT_EQ(tail(Activity(), activity_before), activity);
    EXPECT_EQ(tail(GeneralRecords(), general_before), InLog(general));
    EXPECT_EQ(tail(ProcessingRecords(), processing_before), InLog(processing));
    EXPECT_EQ(host_.handled, handled);
    for (const std::string& folder : kTreeFolders) {
      std::set<std::string> expected;
      for (const auto& file : kTree) {
        if (file.folder == folder && InTree(file)) expected.insert(NameIn(file, step.to));
      }
      if (folder == "A") expected.insert(".htaccess");
      EXPECT_EQ(NamesIn(folder), expected) << folder;
    }
    for (const auto& file : kTree) {
      if (!InTree(file)) continue;
      EXPECT_EQ(Content(std::string(file.folder) + "/" + NameIn(file, step.to)),
                std::string("content of ") + file.before);
    }
    EXPECT_EQ(Content("A/.htaccess"), "hidden");
  }

  static const TreeFile& Row(const std::string& folder, const std::string& name, Column column) {
    for (const auto& file : kTree) {
      if (file.folder == folder && InTree(file) && NameIn(file, column) == name) return file;
    }
    ADD_FAILURE() << "unexpected file " << folder << "/" << name;
    return kTree.front();
  }
};

TEST_P(RunTreeTest, RenamesRecordsAndReportsEveryFile) {
  MakeTree();
  for (const RunStep& step : GetParam().steps) {
    RunAndCheck(step);
    if (HasFailure()) return;
  }
}

const RunStep kTransformStep = {RunDirection::kTransform,
                                kBefore,
                                kTransformed,
                                {"5건 변형처리", "4건 변형처리", "1건 변형처리"}};
const RunStep kRestoreStep = {RunDirection::kRestore,
                              kTransformed,
                              kRestored,
                              {"6건 복원처리", "4건 복원처리", "2건 복원처리"}};

INSTANTIATE_TEST_SUITE_P(
    Rows, RunTreeTest,
    ::testing::Values(TreeRow{"Transform", {kTransformStep}},
                      TreeRow{"RestoreAfterTransform", {kTransformStep, kRestoreStep}},
                      TreeRow{"SecondTransformSkipsEverything",
                              {kTransformStep,
                               {RunDirection::kTransform,
                                kTransformed,
                                kTransformed,
                                {"0건 변형처리", "0건 변형처리", "0건 변형처리"}}}},
                      TreeRow{"SecondRestoreSkipsEverything",
                              {kTransformStep,
                               kRestoreStep,
                               {RunDirection::kRestore,
                                kRestored,
                                kRestored,
                                {"0건 복원처리", "0건 복원처리", "0건 복원처리"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The pumps of a run: what the bars and labels show in each, and which loop
// sees a stop handled there

// The bars and labels as a pump finds them; -1 for a bar not set yet.
struct Shown {
  int path_position, path_maximum, file_position, file_maximum;
  const char* path_label;  // "C" or "D": that folder's path with its delimiter
  const char* file_label;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// Which loop sees a stop handled in a pump, and what the activity then
// shows: discarded (the run goes through), the file loop then the folder
// loop (two stop lines around the count line), the folder loop alone.
enum class SeenBy { kNone, kFileLoop, kFolderLoop };

struct PumpRow {
  const char* name;
  int pump;  // 1 for the run's first pump
  Shown shown;
  SeenBy seen_by;
  bool first_folder_done;  // the stop comes after the first folder's count line
};
void PrintTo(const PumpRow& row, std::ostream* out) { *out << row.name; }

// Two listed folders of one file each: C, then D.
const PumpRow kPumpRows[] = {
    {"StartLine", 1, {-1, -1, -1, -1, "", ""}, SeenBy::kNone, false},
    {"FirstFolderLine", 2, {1, 2, 0, 0, "", ""}, SeenBy::kFileLoop, false},
    {"StartOfFirstFolderFiles", 3, {1, 2, 0, 0, "", ""}, SeenBy::kFileLoop, false},
    {"BeforeTheFileDecision", 4, {1, 2, 1, 1, "C", "c.txt"}, SeenBy::kFileLoop, false},
    {"FileLine", 5, {1, 2, 1, 1, "C", "c.txt"}, SeenBy::kFileLoop, false},
    {"FirstCountLine", 6, {1, 2, 0, 1, "C", "c.txt"}, SeenBy::kFolderLoop, false},
    {"AfterTheFirstFolder", 7, {1, 2, 0, 1, "C", "c.txt"}, SeenBy::kFolderLoop, false},
    {"SecondFolderLine", 8, {2, 2, 0, 1, "C", "c.txt"}, SeenBy::kFileLoop, true},
    {"BeforeTheSecondFileDecision", 10, {2, 2, 1, 1, "D", "d.txt"}, SeenBy::kFileLoop, true},
    {"AfterTheLastFolder", 13, {2, 2, 0, 1, "D", "d.txt"}, SeenBy::kFolderLoop, true},
};

class RunPumpTest : public RunEngineTest, public ::testing::WithParamInterface<PumpRow> {
 protected:
  std::string Label(const char* folder) const { return *folder == '\0' ? "" : Dir(folder); }
};

TEST_P(RunPumpTest, ShowsTheRunsStateAndSeesAStopWhereItSays) {
  const PumpRow& row = GetParam();
  tree_.WriteFile("C/c.txt", "c");
  tree_.WriteFile("D/d.txt", "d");
  List({"C", "D"});
  std::optional<Shown> shown;
  std::string path_label;
  std::string file_label;
  host_.on_pump = [&](TestHost& host) {
    if (host.pumps != row.pump) return;
    shown = Shown{host.position[0], host.maximum[0], host.position[1], host.maximum[1], "", ""};
    path_label = U8(host.label[0]);
    file_label = U8(host.label[1]);
    host.stop.Request();
  };
  Run(RunDirection::kTransform);

  ASSERT_TRUE(shown.has_value()) << "the run had fewer pumps";
  EXPECT_EQ(shown->path_position, row.shown.path_position);
  EXPECT_EQ(shown->path_maximum, row.shown.path_maximum);
  EXPECT_EQ(shown->file_position, row.shown.file_position);
  EXPECT_EQ(shown->file_maximum, row.shown.file_maximum);
  EXPECT_EQ(path_label, Label(row.shown.path_label));
  EXPECT_EQ(file_label, row.shown.file_label);

  std::vector<std::string> expected = {"작업시작", Dir("C"), P("C/c.txt")};
  const std::vector<std::string> second = {Dir("D"), P("D/d.txt")};
  const std::string count = "1건 변형처리";
  switch (row.seen_by) {
    case SeenBy::kNone:
      expected.insert(expected.end(), {count, Dir("D"), P("D/d.txt"), count});
      break;
    case SeenBy::kFileLoop:
      if (row.first_folder_done) {
        expected.insert(expected.end(), {count, Dir("D"), P("D/d.txt")});
      }
      expected.insert(expected.end(), {"작업중지!!!", count, "작업중지!!!"});
      break;
    case SeenBy::kFolderLoop:
      expected.push_back(count);
      if (row.first_folder_done) expected.insert(expected.end(), {Dir("D"), P("D/d.txt"), count});
      expected.push_back("작업중지!!!");
      break;
  }
  EXPECT_EQ(Activity(), expected);
  // Each line is in the general log, in order, sent by the host's sender.
  std::vector<std::string> copies;
  for (const std::string& line : expected) copies.push_back(ActivityCopy(line));
  EXPECT_EQ(GeneralRecords(), InLog(copies));
  // The file in hand is always finished; the second folder is entered only
  // when the first saw no stop.
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{"c^txtcv++"});
  const bool second_moved = row.seen_by == SeenBy::kNone || row.first_folder_done;
  EXPECT_EQ(NamesIn("D"), std::set<std::string>{second_moved ? "d^txtcv++" : "d.txt"});
  EXPECT_EQ(host_.position[0], 0);
  EXPECT_EQ(host_.position[1], 0);
  // A stop that was seen stays asked for: the run does not clear it at its end.
  EXPECT_EQ(host_.stop.Requested(), row.seen_by != SeenBy::kNone);
}

INSTANTIATE_TEST_SUITE_P(Rows, RunPumpTest, ::testing::ValuesIn(kPumpRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A run without a stop pumps at each of those points and nowhere else: at
// its start line, and for each folder with files at its line, at the start
// of its files, before each file's decision, at each file's line, at its
// count line and after it.
TEST_F(RunEngineTest, ARunPumpsAtEachLineBeforeEachDecisionAndAfterEachFolder) {
  tree_.WriteFile("C/c1.txt", "c");
  tree_.WriteFile("C/c2.txt", "c");
  tree_.WriteFile("D/d.txt", "d");
  List({"C", "D"});
  Run(RunDirection::kRestore);
  const int c = 1 + 1 + 2 * 2 + 1 + 1;  // folder line, start of files, 2 files, count, after
  const int d = 1 + 1 + 2 * 1 + 1 + 1;
  EXPECT_EQ(host_.pumps, 1 + c + d);
  EXPECT_EQ(Activity().back(), "0건 복원처리");
}

// ---------------------------------------------------------------------------
// Moves that fail: nothing is ever overwritten or lost

struct FailRow {
  const char* name;
  RunDirection direction;
};
void PrintTo(const FailRow& row, std::ostream* out) { *out << row.name; }

class RunFailTest : public RunEngineTest, public ::testing::WithParamInterface<FailRow> {
 protected:
  bool Transform() const { return GetParam().direction == RunDirection::kTransform; }
  // The name that takes part in this direction and the name it moves to.
  std::string Source() const { return Transform() ? "report.docx" : "report^docxcv++"; }
  std::string Target() const { return Transform() ? "report^docxcv++" : "report.docx"; }
  std::string CountLine(int moved) const {
    return std::to_string(moved) + (Transform() ? "건 변형처리" : "건 복원처리");
  }
  // `reason`: what the observer is told of the failure.
  void ExpectOneFailedMove(const std::vector<std::string>& extra_general,
                           platform::MoveError reason) {
    const std::string old_path = Dir("C") + Source();
    std::vector<std::string> general = {ActivityCopy("작업시작"), ActivityCopy(Dir("C"))};
    general.insert(general.end(), extra_general.begin(), extra_general.end());
    general.push_back(ActivityCopy(old_path + " - FAIL"));
    general.push_back(ActivityCopy(CountLine(0)));
    EXPECT_EQ(GeneralRecords(), InLog(general));
    EXPECT_EQ(ProcessingRecords(), InLog({Info("FAIL", old_path)}));
    EXPECT_EQ(host_.handled.size(), 1u);
    if (!host_.handled.empty()) {
      EXPECT_EQ(std::get<0>(host_.handled[0]), FileOutcome::kMoveFailed);
      EXPECT_EQ(host_.errors[0], reason);
    }
  }
  std::vector<std::string> MappingIfRestore() const {
    if (Transform()) return {};
    return {MappingRecord(Source(), Target())};
  }
};

TEST_P(RunFailTest, TargetThatExistsLeavesBothFilesAsTheyWere) {
  tree_.WriteFile("C/" + Source(), "source");
  tree_.WriteFile("C/" + Target(), "target");
  List({"C"});
  Run(GetParam().direction);
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{Source(), Target()}));
  EXPECT_EQ(Content("C/" + Source()), "source");
  EXPECT_EQ(Content("C/" + Target()), "target");
  // The other file fails this direction's test: skipped.
  const std::string old_path = Dir("C") + Source();
  const std::string skipped = Dir("C") + Target();
  std::vector<std::string> expected_activity = {"작업시작", Dir("C")};
  std::vector<std::string> expected_processing;
  std::vector<platform::MoveError> expected_errors;
  for (const std::string& name : ScanOrder("C")) {
    if (name == Source()) {
      expected_activity.push_back(old_path + " - FAIL");
      expected_processing.push_back(Info("FAIL", old_path));
      expected_errors.push_back(platform::MoveError::kTargetExists);
    } else {
      expected_activity.push_back(skipped + " - SKIP");
      expected_processing.push_back(Info("SIIP", skipped));
      expected_errors.push_back(platform::MoveError::kNone);
    }
  }
  expected_activity.push_back(CountLine(0));
  EXPECT_EQ(Activity(), expected_activity);
  EXPECT_EQ(host_.errors, expected_errors);
  EXPECT_EQ(ProcessingRecords(), InLog(expected_processing));
  const auto general = GeneralRecords();
  const auto fail_copy =
      std::find(general.begin(), general.end(), LogBytes(ActivityCopy(old_path + " - FAIL")));
  ASSERT_NE(fail_copy, general.end());
  if (!Transform()) {
    // The mapping's record stands for the failed move too, before its line.
    EXPECT_EQ(*(fail_copy - 1), LogBytes(MappingRecord(Source(), Target())));
  }
}

// Names that differ only in letter case are one name on Windows: a file of
// the new name in another case blocks the move there as any file of that
// name does; on POSIX it is another name and the move goes ahead. The other
// file is skipped either way (its name is not this direction's).
TEST_P(RunFailTest, FileOfTheNewNameInAnotherLetterCase) {
  std::string occupant = Target();
  std::transform(occupant.begin(), occupant.end(), occupant.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  tree_.WriteFile("C/" + Source(), "source");
  tree_.WriteFile("C/" + occupant, "occupant");
  List({"C"});
  const std::vector<std::string> scan_order = ScanOrder("C");
  Run(GetParam().direction);
#ifdef _WIN32
  const bool moves = false;
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{Source(), occupant}));
  EXPECT_EQ(Content("C/" + Source()), "source");
#else
  const bool moves = true;
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{Target(), occupant}));
  EXPECT_EQ(Content("C/" + Target()), "source");
#endif
  EXPECT_EQ(Content("C/" + occupant), "occupant");
  const std::string old_path = Dir("C") + Source();
  std::vector<std::string> expected_activity = {"작업시작", Dir("C")};
  std::vector<std::string> expected_processing;
  for (const std::string& name : scan_order) {
    if (name != Source()) {
      expected_activity.push_back(Dir("C") + occupant + " - SKIP");
      expected_processing.push_back(Info("SIIP", Dir("C") + occupant));
    } else if (moves) {
      expected_activity.push_back(old_path);
      expected_processing.push_back(
          Info("SUCC", "[" + old_path + "] >> [" + Dir("C") + Target() + "]"));
    } else {
      expected_activity.push_back(old_path + " - FAIL");
      expected_processing.push_back(Info("FAIL", old_path));
    }
  }
  expected_activity.push_back(CountLine(moves ? 1 : 0));
  EXPECT_EQ(Activity(), expected_activity);
  EXPECT_EQ(ProcessingRecords(), InLog(expected_processing));
}

// A file another program holds open, without sharing its deletion, cannot
// be renamed on Windows: its move fails and loses nothing. On POSIX an open
// file is renamed like any other.
TEST_P(RunFailTest, FileHeldOpenByAnotherProgram) {
  tree_.WriteFile("C/" + Source(), "source");
  List({"C"});
  {
    std::ifstream held(tree_.root() / "C" / Source(), std::ios::binary);
    ASSERT_TRUE(held.is_open());
    Run(GetParam().direction);
  }
#ifdef _WIN32
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{Source()});
  EXPECT_EQ(Content("C/" + Source()), "source");
  ExpectOneFailedMove(MappingIfRestore(), platform::MoveError::kInUse);
#else
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{Target()});
  EXPECT_EQ(Content("C/" + Target()), "source");
  EXPECT_EQ(Activity().back(), CountLine(1));
#endif
}

TEST_P(RunFailTest, FileOfTheNewNameCreatedAfterTheScanIsNotOverwritten) {
  tree_.WriteFile("C/" + Source(), "source");
  List({"C"});
  host_.on_pump = [this](TestHost& host) {
    if (host.PreviousCall() == "Label file " + Source()) {
      tree_.WriteFile("C/" + Target(), "arrived after the scan");
    }
  };
  Run(GetParam().direction);
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{Source(), Target()}));
  EXPECT_EQ(Content("C/" + Source()), "source");
  EXPECT_EQ(Content("C/" + Target()), "arrived after the scan");
  ExpectOneFailedMove(MappingIfRestore(), platform::MoveError::kTargetExists);
}

TEST_P(RunFailTest, FileGoneSinceTheScanFails) {
  tree_.WriteFile("C/" + Source(), "source");
  List({"C"});
  host_.on_pump = [this](TestHost& host) {
    if (host.PreviousCall() == "Label file " + Source()) fs::remove(tree_.Path("C/" + Source()));
  };
  Run(GetParam().direction);
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{});
  ExpectOneFailedMove(MappingIfRestore(), platform::MoveError::kSourceMissing);
}

// The folder's moves go through the folder as it stands when its files come
// up: one moved away after its scan fails them, as moves by full path would.
// The folder is held open from its scan on: a file is moved inside it
// wherever it went, so a move made after its path stopped leading to it is
// taken back, and the general log says why. Windows refuses to rename a
// folder held so; then the move stands and is recorded.
TEST_P(RunFailTest, FolderMovedAwayAfterItsScanFailsTheMoveAndSaysSo) {
  tree_.WriteFile("C/" + Source(), "source");
  List({"C"});
  bool renamed = false;
  host_.on_pump = [&](TestHost& host) {
    if (host.PreviousCall() == "AddLog " + Dir("C")) {
      std::error_code error;
      fs::rename(tree_.Path("C"), tree_.Path("C-moved"), error);
      renamed = !error;
    }
  };
  Run(GetParam().direction);
  if (!renamed) {
    EXPECT_EQ(NamesIn("C"), std::set<std::string>{Target()});
    EXPECT_EQ(ProcessingRecords(),
              InLog({Info("SUCC", "[" + Dir("C") + Source() + "] >> [" + Dir("C") + Target() + "]")}));
    return;
  }
  EXPECT_EQ(NamesIn("C-moved"), std::set<std::string>{Source()});
  EXPECT_EQ(Content("C-moved/" + Source()), "source");
  std::vector<std::string> extra = MappingIfRestore();
  extra.push_back(Record("E", "TForm1",
                         "[" + Dir("C") +
                             "]처리중에러  the folder was moved during its run; its remaining "
                             "files were not moved"));
  ExpectOneFailedMove(extra, platform::MoveError::kFolderNotOpen);
  ASSERT_EQ(host_.troubles.size(), 1u);
  EXPECT_EQ(host_.troubles[0].first, FolderTrouble::kMovedAway);
}

TEST_P(RunFailTest, FolderThatCannotBeWrittenFailsEveryMoveAndLosesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a folder made immutable (chattr +i); Wine keeps no Windows "
                  "permission that stops a rename";
#endif
  tree_.WriteFile("C/" + Source(), "source");
  tree_.WriteFile("C/other.dat", "other");
  tree_.WriteFile("C/other^datcv++", "other transformed");
  if (!MakeImmutable("C")) GTEST_SKIP() << "this file system does not allow chattr +i";
  List({"C"});
  Run(GetParam().direction);
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{Source(), "other.dat", "other^datcv++"}));
  EXPECT_EQ(Content("C/" + Source()), "source");
  EXPECT_EQ(Content("C/other.dat"), "other");
  EXPECT_EQ(Content("C/other^datcv++"), "other transformed");
  int failed = 0;
  int skipped = 0;
  for (const auto& [outcome, old_path, new_path] : host_.handled) {
    failed += outcome == FileOutcome::kMoveFailed;
    skipped += outcome == FileOutcome::kSkipped;
  }
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(Activity().back(), CountLine(0));
}

INSTANTIATE_TEST_SUITE_P(Rows, RunFailTest,
                         ::testing::Values(FailRow{"Transform", RunDirection::kTransform},
                                           FailRow{"Restore", RunDirection::kRestore}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunEngineTest, RestoredNameThatNamesTheFolderItselfFailsAndLosesNothing) {
  // "^cv++" maps to "." : the move's target is the folder itself.
  tree_.WriteFile("C/^cv++", "kept");
  List({"C"});
  Run(RunDirection::kRestore);
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{"^cv++"});
  EXPECT_EQ(Content("C/^cv++"), "kept");
  EXPECT_EQ(ProcessingRecords(), InLog({Info("FAIL", P("C/^cv++"))}));
  EXPECT_EQ(GeneralRecords(),
            InLog({ActivityCopy("작업시작"), ActivityCopy(Dir("C")), MappingRecord("^cv++", "."),
                   ActivityCopy(P("C/^cv++") + " - FAIL"), ActivityCopy("0건 복원처리")}));
}

// ---------------------------------------------------------------------------
// Folders without files

TEST_F(RunEngineTest, FoldersWithoutFilesLeaveNoLineAndNoRecord) {
  tree_.MakeFolder("empty");
  tree_.MakeFolder("only_folders/sub");
  tree_.WriteFile("only_folders/.hidden", "x");
  tree_.Hide("only_folders/.hidden");
  tree_.MakeFolder("gone");
  List({"empty", "only_folders", "gone"});
  fs::remove(tree_.Path("gone"));
  Run(RunDirection::kTransform);
  EXPECT_EQ(Activity(), std::vector<std::string>{"작업시작"});
  EXPECT_EQ(GeneralRecords(), InLog({ActivityCopy("작업시작")}));
  EXPECT_EQ(ProcessingRecords(), std::vector<std::string>{});
  EXPECT_EQ(host_.Count("SetPosition path 1"), 1);
  EXPECT_EQ(host_.Count("SetPosition path 2"), 1);
  EXPECT_EQ(host_.Count("SetPosition path 3"), 1);
  EXPECT_EQ(host_.Count("Pump"), 4);  // the start line's, then one after each folder
  EXPECT_EQ(host_.label[0], u"");
  EXPECT_EQ(NamesIn("only_folders"), std::set<std::string>{".hidden"});
}

// ---------------------------------------------------------------------------
// Stop requests

class RunStopTest : public RunEngineTest {
 protected:
  void SetUp() override {
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
      tree_.WriteFile(std::string("A/") + name, name);
    tree_.WriteFile("B/g1.txt", "g1");
    List({"A", "B"});
  }
  // The activity of a run that was not stopped.
  std::vector<std::string> FullActivity(const std::vector<std::string>& a_order) const {
    std::vector<std::string> lines = {"작업시작", Dir("A")};
    for (const auto& name : a_order) lines.push_back(Dir("A") + name);
    lines.push_back("3건 변형처리");
    lines.push_back(Dir("B"));
    lines.push_back(Dir("B") + "g1.txt");
    lines.push_back("1건 변형처리");
    return lines;
  }
};

TEST_F(RunStopTest, StopDuringAFileFinishesItThenBothLoopsStop) {
  std::string stopped_at;
  host_.on_pump = [&stopped_at](TestHost& host) {
    const std::string prefix = "Label file ";
    if (stopped_at.empty() && host.PreviousCall().rfind(prefix, 0) == 0) {
      stopped_at = host.PreviousCall().substr(prefix.size());
      host.stop.Request();
    }
  };
  Run(RunDirection::kTransform);
  ASSERT_FALSE(stopped_at.empty());
  const std::string transformed = stopped_at.substr(0, stopped_at.size() - 4) + "^txtcv++";
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("A"), Dir("A") + stopped_at,
                                                  "작업중지!!!", "1건 변형처리", "작업중지!!!"}));
  std::set<std::string> a_names = {"f1.txt", "f2.txt", "f3.txt"};
  a_names.erase(stopped_at);
  a_names.insert(transformed);
  EXPECT_EQ(NamesIn("A"), a_names);
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"g1.txt"});
  EXPECT_EQ(ProcessingRecords().size(), 1u);
  EXPECT_EQ(host_.position[0], 0);
  EXPECT_EQ(host_.position[1], 0);
  // The run does not clear the request when it ends.
  EXPECT_TRUE(host_.stop.Requested());
}

TEST_F(RunStopTest, StopDuringTheLastFileStillGivesBothStopLines) {
  const std::vector<std::string> a_order = ScanOrder("A");
  host_.on_pump = [this](TestHost& host) {
    if (host.PreviousCall() == "Label file g1.txt" &&
        host.label[0] == tree_.Text("B") + platform::kPathDelimiter) {
      host.stop.Request();
    }
  };
  Run(RunDirection::kTransform);
  std::vector<std::string> expected = FullActivity(a_order);
  expected.insert(expected.end() - 1, "작업중지!!!");
  expected.push_back("작업중지!!!");
  EXPECT_EQ(Activity(), expected);
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"g1^txtcv++"});
  EXPECT_EQ(NamesIn("A"), (std::set<std::string>{"f1^txtcv++", "f2^txtcv++", "f3^txtcv++"}));
}

TEST_F(RunStopTest, StopInTheCountLineIsSeenOnlyByTheFolderLoop) {
  const std::vector<std::string> a_order = ScanOrder("A");
  host_.stop_at_line = u"3건 변형처리";
  Run(RunDirection::kTransform);
  std::vector<std::string> expected = {"작업시작", Dir("A")};
  for (const auto& name : a_order) expected.push_back(Dir("A") + name);
  expected.push_back("3건 변형처리");
  expected.push_back("작업중지!!!");
  EXPECT_EQ(Activity(), expected);
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"g1.txt"});
}

TEST_F(RunStopTest, StopAtAFolderWithoutFilesIsSeenOnlyByTheFolderLoop) {
  tree_.MakeFolder("empty");
  host_.folders.insert(host_.folders.begin(), tree_.Text("empty"));
  host_.on_pump = [](TestHost& host) {
    if (host.PreviousCall() == "SetPosition path 1") host.stop.Request();
  };
  Run(RunDirection::kTransform);
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", "작업중지!!!"}));
  EXPECT_EQ(NamesIn("A"), (std::set<std::string>{"f1.txt", "f2.txt", "f3.txt"}));
  EXPECT_EQ(host_.Count("SetPosition path 2"), 0);
}

TEST_F(RunStopTest, StopWhileTheStartLineIsAddedIsDiscarded) {
  const std::vector<std::string> a_order = ScanOrder("A");
  host_.stop_at_line = u"작업시작";
  Run(RunDirection::kTransform);
  EXPECT_EQ(Activity(), FullActivity(a_order));
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"g1^txtcv++"});
}

TEST_F(RunStopTest, StopWithNoRunIsClearedByTheNextRun) {
  const std::vector<std::string> a_order = ScanOrder("A");
  host_.stop.Request();
  Run(RunDirection::kTransform);
  EXPECT_EQ(Activity(), FullActivity(a_order));
  EXPECT_FALSE(host_.stop.Requested());
}

TEST_F(RunStopTest, StopDuringAFileOfARestoreCountsWithTheRestoreLine) {
  Run(RunDirection::kTransform);
  host_.activity.clear();
  bool stopped = false;
  host_.on_pump = [&stopped](TestHost& host) {
    if (!stopped && host.PreviousCall().rfind("Label file ", 0) == 0) {
      stopped = true;
      host.stop.Request();
    }
  };
  Run(RunDirection::kRestore);
  const std::vector<std::string> activity = Activity();
  ASSERT_EQ(activity.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(activity.begin() + 3, activity.end()),
            (std::vector<std::string>{"작업중지!!!", "1건 복원처리", "작업중지!!!"}));
}

// ---------------------------------------------------------------------------
// Exceptions

struct ThrowRow {
  const char* name;
  ThrowKind kind;
  std::string message;
};
void PrintTo(const ThrowRow& row, std::ostream* out) { *out << row.name; }

class RunThrowTest : public RunEngineTest, public ::testing::WithParamInterface<ThrowRow> {};

TEST_P(RunThrowTest, ExceptionWhileAFileIsHandledIsRecordedAndTheRunGoesOn) {
  tree_.WriteFile("A/f1.txt", "f1");
  tree_.WriteFile("A/f2.txt", "f2");
  tree_.WriteFile("A/README", "readme");
  tree_.WriteFile("B/g1.txt", "g1");
  List({"A", "B"});
  const std::vector<std::string> a_order = ScanOrder("A");
  host_.throw_kind = GetParam().kind;
  host_.throw_at_line = tree_.Text("A/f1.txt");
  Run(RunDirection::kTransform);

  // f1 was moved before its line failed: it stays moved and is not counted.
  EXPECT_EQ(NamesIn("A"), (std::set<std::string>{"f1^txtcv++", "f2^txtcv++", "README"}));
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"g1^txtcv++"});
  const auto general = GeneralRecords();
  const auto copy =
      std::find(general.begin(), general.end(), LogBytes(ActivityCopy(P("A/f1.txt"))));
  ASSERT_NE(copy, general.end());
  ASSERT_NE(copy + 1, general.end());
  EXPECT_EQ(*(copy + 1),
            LogBytes(Record("E", "TForm1", "[f1.txt]처리중에러  " + GetParam().message)));
  std::vector<std::string> expected = {"작업시작", Dir("A")};
  for (const auto& name : a_order) {
    if (name == "f2.txt") expected.push_back(P("A/f2.txt"));
    if (name == "README") expected.push_back(P("A/README") + " - SKIP");
  }
  expected.insert(expected.end(), {"1건 변형처리", Dir("B"), P("B/g1.txt"), "1건 변형처리"});
  EXPECT_EQ(Activity(), expected);
  for (const auto& [outcome, old_path, new_path] : host_.handled) {
    if (old_path == P("A/f1.txt")) {
      EXPECT_EQ(outcome, FileOutcome::kRaised);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunThrowTest,
    ::testing::Values(ThrowRow{"CoreException", ThrowKind::kCore, "보기가 가득 찼습니다"},
                      ThrowRow{"StandardException", ThrowKind::kStandard, "view is full"},
                      ThrowRow{"OtherThrownValue", ThrowKind::kOther, "Unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunEngineTest, ExceptionBeforeASkipRecordLeavesNoSkipRecord) {
  tree_.WriteFile("A/README", "readme");
  tree_.WriteFile("A/notes", "notes");
  List({"A"});
  host_.throw_at_line = tree_.Text("A/README") + u" - SKIP";
  Run(RunDirection::kTransform);
  EXPECT_EQ(ProcessingRecords(), InLog({Info("SIIP", P("A/notes"))}));
  const auto general = GeneralRecords();
  EXPECT_NE(std::find(general.begin(), general.end(),
                      LogBytes(Record("E", "TForm1", "[README]처리중에러  보기가 가득 찼습니다"))),
            general.end());
  EXPECT_EQ(Activity().back(), "0건 변형처리");
}

TEST_F(RunEngineTest, ListShrinkingUnderARunEndsItWithBarsAtZero) {
  for (const char* folder : {"A", "B", "C"}) tree_.WriteFile(std::string(folder) + "/f.txt", "f");
  List({"A", "B", "C"});
  host_.on_pump = [](TestHost& host) {
    if (host.PreviousCall() == "AddLog 1건 변형처리") {
      host.list.Delete(2);
      host.list.Delete(1);
    }
  };
  try {
    Run(RunDirection::kTransform);
    ADD_FAILURE() << "the run did not raise";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"List index out of bounds (1)");
  }
  EXPECT_EQ(host_.position[0], 0);
  EXPECT_EQ(host_.position[1], 0);
  ASSERT_GE(host_.calls.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(host_.calls.end() - 3, host_.calls.end()),
      (std::vector<std::string>{"SetPosition path 2", "SetPosition path 0", "SetPosition file 0"}));
  EXPECT_EQ(NamesIn("A"), std::set<std::string>{"f^txtcv++"});
  EXPECT_EQ(NamesIn("B"), std::set<std::string>{"f.txt"});
  EXPECT_EQ(Activity().back(), "1건 변형처리");
}

// ---------------------------------------------------------------------------
// What a run leaves behind

TEST_F(RunEngineTest, StateAfterARunShowsTheLastFolderWithFilesAndTheLastFile) {
  tree_.WriteFile("A/a.txt", "a");
  tree_.WriteFile("B/b1.txt", "b1");
  tree_.WriteFile("B/b2", "b2");
  tree_.MakeFolder("empty");
  host_.folders = {tree_.Text("A"), tree_.Text("B") + platform::kPathDelimiter,
                   tree_.Text("empty")};
  const std::vector<std::string> b_order = ScanOrder("B");
  Run(RunDirection::kTransform);
  EXPECT_EQ(host_.position[0], 0);
  EXPECT_EQ(host_.position[1], 0);
  EXPECT_EQ(host_.maximum[0], 3);
  EXPECT_EQ(host_.maximum[1], 2);
  EXPECT_EQ(U8(host_.label[0]), Dir("B"));  // no doubled delimiter
  EXPECT_EQ(U8(host_.label[1]), b_order.back());
  EXPECT_EQ(host_.Count("AddLog " + Dir("B")), 1);
}


// ---------------------------------------------------------------------------
// Faults of the file system under a run, injected on a real tree

// The count line of a transform run's folder.
std::string TransformCount(int moved) { return std::to_string(moved) + "건 변형처리"; }

class RunFaultTest : public RunEngineTest {
 protected:
  void RunOnFaults(RunDirection direction) {
    RunFolders(host_.Input(direction), host_, Logs(), disk_);
  }
  std::string Moved(const std::string& folder, const std::string& from, const std::string& to) {
    return Info("SUCC", "[" + Dir(folder) + from + "] >> [" + Dir(folder) + to + "]");
  }
  std::string FolderError(const std::string& folder, const std::string& message) {
    return Record("E", "TForm1", "[" + Dir(folder) + "]처리중에러  " + message);
  }

  testing::FaultFileSystem disk_;
};

// Every reason a move can fail gives the same FAIL record and line, and
// leaves both names as they were.
TEST_F(RunFaultTest, EveryMoveFailureReasonIsAFailAndTheRunGoesOn) {
  const std::vector<platform::MoveError> reasons = {
      platform::MoveError::kTargetExists, platform::MoveError::kSourceMissing,
      platform::MoveError::kInUse,        platform::MoveError::kDenied,
      platform::MoveError::kInvalidName,  platform::MoveError::kNameTooLong,
      platform::MoveError::kOther};
  std::vector<std::string> names;
  for (std::size_t k = 0; k < reasons.size(); ++k) {
    names.push_back("f" + std::to_string(k) + ".txt");
    tree_.WriteFile("C/" + names.back(), names.back());
    disk_.failing_moves[static_cast<int>(k) + 1] = reasons[k];
  }
  names.push_back("last.txt");
  tree_.WriteFile("C/last.txt", "last");
  List({"C"});
  const std::vector<std::string> order = ScanOrder("C");
  RunOnFaults(RunDirection::kTransform);

  // The faults hit the first six moves in scan order, whichever files those are.
  std::vector<std::string> expected;
  std::set<std::string> left;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string& name = order[k];
    if (k < reasons.size()) {
      expected.push_back(Info("FAIL", Dir("C") + name));
      left.insert(name);
    } else {
      const std::string moved = name.substr(0, name.size() - 4) + "^txtcv++";
      expected.push_back(Moved("C", name, moved));
      left.insert(moved);
    }
  }
  EXPECT_EQ(ProcessingRecords(), InLog(expected));
  EXPECT_EQ(NamesIn("C"), left);
  EXPECT_EQ(Activity().back(), TransformCount(1));
}

// A folder whose listing breaks off part way: the files listed before the
// break get their run, and the host learns that the folder was not read
// whole (the window says nothing; the command-line tool reports it).
TEST_F(RunFaultTest, ListingThatFailsPartWayRunsWhatWasListedAndTellsTheHost) {
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("C/b.txt", "b");
  tree_.WriteFile("C/c.txt", "c");
  List({"C"});
  disk_.listing_fails_after[Dir16("C")] = 2;
  RunOnFaults(RunDirection::kTransform);
  EXPECT_EQ(host_.handled.size(), 2u);
  EXPECT_EQ(ProcessingRecords().size(), 2u);
  EXPECT_EQ(Activity().back(), TransformCount(2));
  ASSERT_EQ(host_.troubles.size(), 1u);
  EXPECT_EQ(host_.troubles[0], std::make_pair(FolderTrouble::kNotRead, Dir("C")));
}

// A folder that cannot be opened at all: no line, no record, the host told.
TEST_F(RunFaultTest, FolderThatCannotBeOpenedIsToldToTheHostAndTouchedNot) {
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("D/d.txt", "d");
  List({"C", "D"});
  disk_.unopenable.insert(Dir16("C"));
  RunOnFaults(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{"a.txt"});
  EXPECT_EQ(NamesIn("D"), std::set<std::string>{"d^txtcv++"});
  EXPECT_EQ(ProcessingRecords(), InLog({Moved("D", "d.txt", "d^txtcv++")}));
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("D"), Dir("D") + "d.txt",
                                                  TransformCount(1)}));
  EXPECT_EQ(host_.troubles,
            (std::vector<std::pair<FolderTrouble, std::string>>{{FolderTrouble::kNotRead, Dir("C")}}));
}

// Whether an unread folder gets an error record is the host's habit: the
// window's none, the command-line tool's one per folder, whether it could
// not be opened at all or its listing broke off.
TEST_F(RunFaultTest, AnUnreadFolderIsRecordedOnlyForAHostThatRecordsThem) {
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("D/b.txt", "b");
  tree_.WriteFile("D/c.txt", "c");
  List({"C", "D"});
  disk_.unopenable.insert(Dir16("C"));
  disk_.listing_fails_after[Dir16("D")] = 1;
  const std::string not_read = "cannot read the folder";
  for (const bool records : {false, true}) {
    SCOPED_TRACE(records ? "records them" : "records none");
    host_.records_unread_folders = records;
    const std::size_t before = GeneralRecords().size();
    RunOnFaults(RunDirection::kTransform);
    const std::vector<std::string> general = GeneralRecords();
    const std::vector<std::string> run(general.begin() + static_cast<std::ptrdiff_t>(before),
                                       general.end());
    const auto count = [&](const std::string& record) {
      return std::count(run.begin(), run.end(), LogBytes(record));
    };
    EXPECT_EQ(count(FolderError("C", not_read)), records ? 1 : 0);
    EXPECT_EQ(count(FolderError("D", not_read)), records ? 1 : 0);
    // D's record comes as its listing fails: before its folder line.
    if (records) {
      const auto at = std::find(run.begin(), run.end(), LogBytes(FolderError("D", not_read)));
      ASSERT_NE(at, run.end());
      ASSERT_NE(at + 1, run.end());
      EXPECT_EQ(*(at + 1), LogBytes(ActivityCopy(Dir("D"))));
    }
  }
}

// The folder at a listed path is no longer the one listed (another folder,
// or a link to one, was put there after the list was made): it is not
// entered. One FAIL line, one general-log error record naming it; the next
// folder runs as ever.
TEST_F(RunFaultTest, FolderReplacedAfterListingIsNotEntered) {
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("D/d.txt", "d");
  List({"C", "D"});
  disk_.replaced.insert(Dir16("C"));
  RunOnFaults(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("C"), std::set<std::string>{"a.txt"});
  EXPECT_EQ(ProcessingRecords(), InLog({Moved("D", "d.txt", "d^txtcv++")}));
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("C") + " - FAIL", Dir("D"),
                                                  Dir("D") + "d.txt", TransformCount(1)}));
  const std::vector<std::string> general = GeneralRecords();
  EXPECT_NE(std::find(general.begin(), general.end(),
                      LogBytes(FolderError("C", "not the folder that was listed (replaced after "
                                                "it was listed); not entered"))),
            general.end());
  EXPECT_EQ(host_.troubles, (std::vector<std::pair<FolderTrouble, std::string>>{
                                {FolderTrouble::kNotTheListed, Dir("C")}}));
}

// The same on the real disk: the folder listed is renamed away and a link
// to a folder outside the store is put at its path. Nothing outside moves,
// whether the folder is told by its identity or by its name.
class LinkSwapTest : public RunEngineTest, public ::testing::WithParamInterface<FolderIdentity> {};

TEST_P(LinkSwapTest, ALinkSwappedInAfterListingRedirectsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: a symbolic link to a folder needs a privilege on Windows";
#endif
  tree_.WriteFile("store/C/a.txt", "a");
  tree_.WriteFile("outside/secret.txt", "secret");
  List({"store/C"});
  host_.listed_ids[0] = platform::GetFolderId(tree_.Text("store/C"));
  fs::rename(tree_.Path("store/C"), tree_.Path("store/C-old"));
  fs::create_directory_symlink(tree_.Path("outside"), tree_.Path("store/C"));
  host_.folder_identity = GetParam();
  Run(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("outside"), std::set<std::string>{"secret.txt"});
  EXPECT_EQ(NamesIn("store/C-old"), std::set<std::string>{"a.txt"});
  EXPECT_TRUE(ProcessingRecords().empty());
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("store/C") + " - FAIL"}));
}

INSTANTIATE_TEST_SUITE_P(Identities, LinkSwapTest,
                         ::testing::Values(FolderIdentity::kNumber, FolderIdentity::kPath),
                         [](const ::testing::TestParamInfo<FolderIdentity>& info) {
                           return info.param == FolderIdentity::kNumber ? "ByNumber" : "ByName";
                         });

// The folder's path stops leading to it after its second move: that move is
// taken back and fails, the rest of the folder fails without a move, and
// the general log says why once. Every SUCC record names a file that is
// where the record says.
TEST_F(RunFaultTest, FolderMovedAwayDuringItsRunLeavesOnlyTrueRecords) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) tree_.WriteFile(std::string("C/") + name, name);
  List({"C"});
  disk_.moved_away_after = 2;
  const std::vector<std::string> order = ScanOrder("C");
  RunOnFaults(RunDirection::kTransform);
  std::vector<std::string> expected = {Moved("C", order[0], order[0].substr(0, 1) + "^txtcv++")};
  for (std::size_t k = 1; k < order.size(); ++k) expected.push_back(Info("FAIL", Dir("C") + order[k]));
  EXPECT_EQ(ProcessingRecords(), InLog(expected));
  const std::set<std::string> names = NamesIn("C");
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count(order[0].substr(0, 1) + "^txtcv++"), 1u);
  for (std::size_t k = 1; k < order.size(); ++k) EXPECT_EQ(names.count(order[k]), 1u) << order[k];
  EXPECT_EQ(disk_.moves(), 3);  // the second move and its move back
  EXPECT_EQ(Activity().back(), TransformCount(1));
  EXPECT_EQ(host_.troubles, (std::vector<std::pair<FolderTrouble, std::string>>{
                                {FolderTrouble::kMovedAway, Dir("C")}}));
}

// With the log folder inside a listed folder, the run never renames the
// day files it writes; each fails as a file in use, with its record.
TEST_F(RunEngineTest, TheRunsOwnDayFilesAreNeverRenamed) {
  tree_.WriteFile("logs/a.txt", "a");
  general_.Write(u"opened", lgInfomation);
  processing_.Write(u"opened", lgInfomation);
  const std::string general_name = U8(general_.FileName().substr(general_.GetLogPath().size()));
  const std::string processing_name =
      U8(processing_.FileName().substr(processing_.GetLogPath().size()));
  List({"logs"});
  Run(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("logs"), (std::set<std::string>{general_name, processing_name, "a^txtcv++"}));
  std::map<std::string, FileOutcome> outcomes;
  for (const auto& [outcome, old_path, new_path] : host_.handled) outcomes[old_path] = outcome;
  EXPECT_EQ(outcomes[Dir("logs") + general_name], FileOutcome::kMoveFailed);
  EXPECT_EQ(outcomes[Dir("logs") + processing_name], FileOutcome::kMoveFailed);
  EXPECT_EQ(outcomes[Dir("logs") + "a.txt"], FileOutcome::kMoved);
}

// A folder picked for a run may be the program's own: its files fail as
// files in use, each with its FAIL record and line; the rest moves.
TEST_F(RunEngineTest, TheProgramsOwnFilesAreNeverRenamed) {
  tree_.WriteFile("app/tool.exe", "program");
  tree_.WriteFile("app/README.txt", "read me");
  tree_.WriteFile("app/notes.txt", "notes");
  host_.program_files = {U16(P("app/tool.exe")), U16(P("app/README.txt")),
                         U16(P("app/LICENSE.txt"))};  // the last is not there
  List({"app"});
  Run(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("app"), (std::set<std::string>{"tool.exe", "README.txt", "notes^txtcv++"}));
  EXPECT_EQ(Content("app/tool.exe"), "program");
  const auto holds = [](const auto& all, const auto& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
  };
  const std::vector<std::string> records = ProcessingRecords();
  for (const std::string name : {"tool.exe", "README.txt"}) {
    EXPECT_TRUE(holds(host_.activity, U16(Dir("app") + name + " - FAIL"))) << name;
    EXPECT_TRUE(holds(records, LogBytes(Info("FAIL", Dir("app") + name)))) << name;
  }
}

// A transform killed in the link fallback of its moves left two markers in
// C: one of a.txt's move, cut short between its link and its unlink, one of
// b.txt's, killed before the marker went. The rerun removes b's before it
// goes through C's files, and finishes a's move as it moves a.txt, which
// it records: no marker is left, each file is under its new name alone, and
// no record is a FAIL or names a file twice.
TEST_F(RunEngineTest, ARerunSettlesWhatAKilledLinkFallbackLeft) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the link fallback of the POSIX move";
#else
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    tree_.WriteFile(std::string("C/") + name, name);
  const int fd = open(P("C").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::testing_only::LinkWithoutUnlinkAt(fd, "a.txt", "a^txtcv++"),
            platform::MoveError::kNone);
  EXPECT_EQ(platform::testing_only::LinkWithoutUnlinkAt(fd, "b.txt", "b^txtcv++"),
            platform::MoveError::kNone);
  EXPECT_EQ(unlinkat(fd, "b.txt", 0), 0);
  close(fd);
  ASSERT_EQ(NamesIn("C").size(), 6u) << "three files, a pair of names and two markers";

  List({"C"});
  Run(RunDirection::kTransform);
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{"a^txtcv++", "b^txtcv++", "c^txtcv++"}));
  for (const char* stem : {"a", "b", "c"}) {
    EXPECT_EQ(Content("C/" + std::string(stem) + "^txtcv++"), std::string(stem) + ".txt");
  }
  const std::vector<std::string> records = ProcessingRecords();
  EXPECT_EQ(std::set<std::string>(records.begin(), records.end()),
            (std::set<std::string>{
                LogBytes(Info("SIIP", Dir("C") + "a^txtcv++")),
                LogBytes(Info("SIIP", Dir("C") + "b^txtcv++")),
                LogBytes(Info("SUCC", "[" + Dir("C") + "a.txt] >> [" + Dir("C") + "a^txtcv++]")),
                LogBytes(Info("SUCC", "[" + Dir("C") + "c.txt] >> [" + Dir("C") + "c^txtcv++]"))}));
  EXPECT_EQ(records.size(), 4u);
#endif
}

// Whether the system can name an open folder (see FolderHandle::NamedAt),
// for the tree of this test: the tree's path must be its real path.
bool FoldersCanBeNamed(const TempFolder& tree) {
#if defined(__linux__)
  return fs::canonical(tree.root()) == tree.root();
#elif defined(_WIN32)
  (void)tree;
  return true;
#else
  (void)tree;
  return false;
#endif
}

struct IdentityRow {
  const char* name;
  FolderIdentity identity;
  bool unstable_ids;  // the store gives another number at every reading
  bool entered;
};
void PrintTo(const IdentityRow& row, std::ostream* out) { *out << row.name; }

class FolderIdentityTest : public RunEngineTest, public ::testing::WithParamInterface<IdentityRow> {
 protected:
  testing::FaultFileSystem disk_;
};

// By number, a store that makes numbers up has every folder refused; by
// name, its folders are run as on any store, with the same lines and
// records.
TEST_P(FolderIdentityTest, AFolderIsEnteredByItsNumberOrByItsName) {
  const IdentityRow& row = GetParam();
  if (row.identity == FolderIdentity::kPath && !FoldersCanBeNamed(tree_)) {
    GTEST_SKIP() << "Linux and Windows only: no other system names an open folder";
  }
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("C/b.txt", "b");
  List({"C"});
  disk_.unstable_ids = row.unstable_ids;
  host_.folder_identity = row.identity;
  const std::vector<std::string> order = ScanOrder("C");
  RunFolders(host_.Input(RunDirection::kTransform), host_, Logs(), disk_);
  if (row.entered) {
    EXPECT_EQ(NamesIn("C"), (std::set<std::string>{"a^txtcv++", "b^txtcv++"}));
    EXPECT_EQ(ProcessingRecords(),
              InLog({Info("SUCC", "[" + Dir("C") + order[0] + "] >> [" + Dir("C") +
                                      order[0].substr(0, 1) + "^txtcv++]"),
                     Info("SUCC", "[" + Dir("C") + order[1] + "] >> [" + Dir("C") +
                                      order[1].substr(0, 1) + "^txtcv++]")}));
    EXPECT_TRUE(host_.troubles.empty());
  } else {
    EXPECT_EQ(NamesIn("C"), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(ProcessingRecords().empty());
    EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("C") + " - FAIL"}));
    EXPECT_EQ(host_.troubles, (std::vector<std::pair<FolderTrouble, std::string>>{
                                  {FolderTrouble::kNotTheListed, Dir("C")}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderIdentityTest,
    ::testing::Values(
        IdentityRow{"ByNumberOnAStableStore", FolderIdentity::kNumber, false, true},
        IdentityRow{"ByNumberOnAStoreThatMakesThemUp", FolderIdentity::kNumber, true, false},
        IdentityRow{"ByNameOnAStableStore", FolderIdentity::kPath, false, true},
        IdentityRow{"ByNameOnAStoreThatMakesThemUp", FolderIdentity::kPath, true, true}),
    [](const ::testing::TestParamInfo<IdentityRow>& info) { return std::string(info.param.name); });

// Told by its name, a folder renamed during its run is seen after the next
// move as by its number: that move is taken back, and the rest fail.
TEST_F(RunEngineTest, AFolderToldByNameThatIsRenamedDuringItsRunLeavesOnlyTrueRecords) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows does not rename a folder a run holds open";
#endif
  if (!FoldersCanBeNamed(tree_)) GTEST_SKIP() << "Linux only: no other POSIX system names a folder";
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    tree_.WriteFile(std::string("C/") + name, name);
  }
  List({"C"});
  testing::FaultFileSystem disk;
  disk.unstable_ids = true;
  disk.before_move = [this](int move) {
    if (move == 2) fs::rename(tree_.Path("C"), tree_.Path("C-moved"));
  };
  host_.folder_identity = FolderIdentity::kPath;
  const std::vector<std::string> order = ScanOrder("C");
  RunFolders(host_.Input(RunDirection::kTransform), host_, Logs(), disk);
  const std::string first = order[0].substr(0, 1) + "^txtcv++";
  EXPECT_EQ(ProcessingRecords(),
            InLog({Info("SUCC", "[" + Dir("C") + order[0] + "] >> [" + Dir("C") + first + "]"),
                   Info("FAIL", Dir("C") + order[1]), Info("FAIL", Dir("C") + order[2])}));
  EXPECT_EQ(NamesIn("C-moved"), (std::set<std::string>{first, order[1], order[2]}));
  EXPECT_EQ(
      host_.troubles,
      (std::vector<std::pair<FolderTrouble, std::string>>{{FolderTrouble::kMovedAway, Dir("C")}}));
}

// Runs over C with a processing log whose day file is open (its header
// block written) but takes no record from then on.
class LostRecordTest : public RunEngineTest {
 protected:
  void RunLosingProcessingRecords() {
    auto faults = std::make_shared<testing::AppendFaults>();
    TLogFile::Environment environment = LogEnvironment();
    environment.new_writer = testing::FaultyWriters(faults);
    TLogFile processing(lgInfomation, u"처리결과", environment);
    ASSERT_TRUE(processing.EnsureOpen());
    faults->failing_writes = 1000;
    RunFolders(host_.Input(RunDirection::kTransform), host_, RunLogs{general_, processing});
  }
};

// A record that does not reach its file is told to the host once per run,
// whichever log lost it and however many more are lost.
TEST_F(LostRecordTest, LostRecordsAreToldOncePerRun) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree_.WriteFile(std::string("C/") + name, name);
  List({"C"});
  RunLosingProcessingRecords();
  ASSERT_EQ(host_.lost.size(), 1u);
  EXPECT_NE(host_.lost[0].find("SUCC"), std::string::npos) << host_.lost[0];
  EXPECT_EQ(NamesIn("C").size(), 3u);
  EXPECT_EQ(Activity().size(), 6u) << "no line says so where the host does not ask";
}

// A host that shows a lost record gets one activity line for it, after the
// line of the file whose record was lost, and the line has its copy in the
// general log like every other.
TEST_F(LostRecordTest, ALostRecordIsShownOnceWhereTheHostAsks) {
  for (const char* name : {"a.txt", "b.txt"}) tree_.WriteFile(std::string("C/") + name, name);
  List({"C"});
  host_.shows_lost_records = true;
  const std::vector<std::string> order = ScanOrder("C");
  RunLosingProcessingRecords();
  ASSERT_EQ(host_.lost.size(), 1u);
  const std::string line = "로그기록실패!!! " + host_.lost[0];
  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", Dir("C"), Dir("C") + order[0], line,
                                                  Dir("C") + order[1], "2건 변형처리"}));
  // One copy in the general log for each line, the lost record's too.
  EXPECT_EQ(GeneralRecords().size(), Activity().size());
#ifndef _WIN32
  // The record itself, where its bytes are the text's UTF-8 (LogBytes has no
  // code-page bytes for a path of this test's temporary folder).
  const std::vector<std::string> general = GeneralRecords();
  EXPECT_EQ(std::count(general.begin(), general.end(), LogBytes(ActivityCopy(line))), 1);
#endif
}

// The window keeps its logs for its whole session. A run that loses only
// records of the general log names one of those, of its own folder, and
// not the processing log's record that an earlier run lost.
TEST_F(LostRecordTest, ARunNamesALostRecordOfItsOwnNotOneOfAnEarlierRun) {
  tree_.WriteFile("C/a.txt", "a");
  tree_.WriteFile("D/b.txt", "b");
  auto general_faults = std::make_shared<testing::AppendFaults>();
  auto processing_faults = std::make_shared<testing::AppendFaults>();
  TLogFile::Environment environment = LogEnvironment();
  environment.new_writer = testing::FaultyWriters(general_faults);
  TLogFile general(lgInfomation, u"", environment);
  environment.new_writer = testing::FaultyWriters(processing_faults);
  TLogFile processing(lgInfomation, u"처리결과", environment);
  ASSERT_TRUE(general.EnsureOpen());
  ASSERT_TRUE(processing.EnsureOpen());

  List({"C"});
  processing_faults->failing_writes = 1000;
  RunFolders(host_.Input(RunDirection::kTransform), host_, RunLogs{general, processing});
  ASSERT_EQ(host_.lost.size(), 1u);
  EXPECT_NE(host_.lost[0].find("SUCC"), std::string::npos) << host_.lost[0];

  host_.folders.clear();
  List({"D"});
  processing_faults->failing_writes = 0;
  general_faults->failing_writes = 1000;
  const std::uint64_t processing_lost = processing.LostRecordCount();
  RunFolders(host_.Input(RunDirection::kTransform), host_, RunLogs{general, processing});
  ASSERT_EQ(processing.LostRecordCount(), processing_lost) << "the second run loses none there";
  ASSERT_EQ(host_.lost.size(), 2u);
  EXPECT_EQ(host_.lost[1].find("SUCC"), std::string::npos) << host_.lost[1];
  EXPECT_NE(host_.lost[1].find(Dir("D")), std::string::npos) << host_.lost[1];
  EXPECT_EQ(host_.lost[1].find(Dir("C")), std::string::npos) << host_.lost[1];
}

// The dry run is the run over a file system that only answers: it prints
// the very lines the real run then prints, changes nothing and records
// nothing; a dangling link at a new name fails in both.
TEST_F(RunEngineTest, DryRunPrintsTheLinesTheRealRunThenPrints) {
  tree_.WriteFile("C/report.docx", "r");
  tree_.WriteFile("C/clash.txt", "c");
  tree_.WriteFile("C/clash^txtcv++", "taken");
  tree_.WriteFile("C/README", "plain");
  tree_.WriteFile("D/sub.dat", "s");
#ifndef _WIN32
  tree_.WriteFile("C/d.txt", "d");
  fs::create_symlink(tree_.Path("nowhere"), tree_.Path("C/d^txtcv++"));
#endif
  List({"C", "D"});
  const std::set<std::string> before = NamesIn("C");

  TLogFile quiet_general(lgNone, u"", LogEnvironment());
  TLogFile quiet_processing(lgNone, u"처리결과", LogEnvironment());
  const auto would_move = platform::NewWouldMoveFileSystem(platform::RealFileSystem());
  RunFolders(host_.Input(RunDirection::kTransform), host_, RunLogs{quiet_general, quiet_processing},
             *would_move);
  const std::vector<std::string> dry = Activity();
  EXPECT_EQ(NamesIn("C"), before);
  EXPECT_EQ(NamesIn("D"), std::set<std::string>{"sub.dat"});
  EXPECT_TRUE(quiet_general.FileName().empty());
  EXPECT_TRUE(quiet_processing.FileName().empty());

  host_.activity.clear();
  Run(RunDirection::kTransform);
  EXPECT_EQ(dry, Activity());
  EXPECT_NE(std::find(dry.begin(), dry.end(), Dir("C") + "clash.txt - FAIL"), dry.end());
#ifndef _WIN32
  EXPECT_NE(std::find(dry.begin(), dry.end(), Dir("C") + "d.txt - FAIL"), dry.end());
#endif
}

// ---------------------------------------------------------------------------
// The undo run: a plan of moves through the same folder and file loops

class PlannedMovesTest : public RunEngineTest {
 protected:
  // C: one move back, one whose file is gone, one whose old name is taken,
  // and a file moved twice, whose two moves back only work in plan order.
  // D: one move back. E: a folder that is not the one listed.
  void MakeStore() {
    tree_.WriteFile("C/a^txtcv++", "a");
    tree_.WriteFile("C/b^pdfcv++", "b");
    tree_.WriteFile("C/b.pdf", "kept");
    tree_.WriteFile("C/n2", "n");
    tree_.WriteFile("D/d^hwpcv++", "d");
    tree_.WriteFile("E/e^txtcv++", "e");
    tree_.WriteFile("F/other", "");
    List({"C", "D", "E"});
    host_.listed_ids[2] = platform::GetFolderId(tree_.Text("F"));
  }
  const std::vector<FolderMoves> plan_ = {
      {{u"a^txtcv++", u"a.txt"},
       {u"gone^doccv++", u"gone.doc"},
       {u"b^pdfcv++", u"b.pdf"},
       {u"n2", u"n1"},
       {u"n1", u"n0"}},
      {{u"d^hwpcv++", u"d.hwp"}},
      {{u"e^txtcv++", u"e.txt"}},
  };
};

TEST_F(PlannedMovesTest, MovesBackInPlanOrderWithTheRunsLinesAndRecords) {
  MakeStore();
  RunFolders(host_.Input(RunDirection::kRestore, &plan_), host_, Logs());

  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{"a.txt", "b^pdfcv++", "b.pdf", "n0"}));
  EXPECT_EQ(Content("C/b.pdf"), "kept");
  EXPECT_EQ(Content("C/n0"), "n");
  EXPECT_EQ(NamesIn("D"), std::set<std::string>{"d.hwp"});
  EXPECT_EQ(NamesIn("E"), std::set<std::string>{"e^txtcv++"});
  EXPECT_EQ(Activity(), (std::vector<std::string>{
                            "작업시작", Dir("C"), Dir("C") + "a^txtcv++",
                            Dir("C") + "gone^doccv++ - SKIP", Dir("C") + "b^pdfcv++ - FAIL",
                            Dir("C") + "n2", Dir("C") + "n1", "3건 되돌림처리", Dir("D"),
                            Dir("D") + "d^hwpcv++", "1건 되돌림처리", Dir("E") + " - FAIL"}));
  EXPECT_EQ(ProcessingRecords(),
            InLog({Info("SUCC", "[" + Dir("C") + "a^txtcv++] >> [" + Dir("C") + "a.txt]"),
                   Info("SIIP", Dir("C") + "gone^doccv++"), Info("FAIL", Dir("C") + "b^pdfcv++"),
                   Info("SUCC", "[" + Dir("C") + "n2] >> [" + Dir("C") + "n1]"),
                   Info("SUCC", "[" + Dir("C") + "n1] >> [" + Dir("C") + "n0]"),
                   Info("SUCC", "[" + Dir("D") + "d^hwpcv++] >> [" + Dir("D") + "d.hwp]")}));
  using Handled = std::tuple<FileOutcome, std::string, std::string>;
  EXPECT_EQ(host_.handled[1], (Handled{FileOutcome::kSkipped, Dir("C") + "gone^doccv++", ""}));
  EXPECT_EQ(host_.troubles.size(), 1u);
}

TEST_F(PlannedMovesTest, DryRunPrintsTheLinesTheRealUndoThenPrints) {
  MakeStore();
  TLogFile quiet_general(lgNone, u"", LogEnvironment());
  TLogFile quiet_processing(lgNone, u"처리결과", LogEnvironment());
  const auto would_move = platform::NewWouldMoveFileSystem(platform::RealFileSystem());
  RunFolders(host_.Input(RunDirection::kRestore, &plan_), host_,
             RunLogs{quiet_general, quiet_processing}, *would_move);
  const std::vector<std::string> dry = Activity();
  EXPECT_EQ(NamesIn("C"), (std::set<std::string>{"a^txtcv++", "b^pdfcv++", "b.pdf", "n2"}));

  host_.activity.clear();
  RunFolders(host_.Input(RunDirection::kRestore, &plan_), host_, Logs());
  EXPECT_EQ(dry, Activity());
}

// A second undo of the same plan finds nothing left to move back.
TEST_F(PlannedMovesTest, ASecondUndoOfThePlanMovesNothing) {
  MakeStore();
  RunFolders(host_.Input(RunDirection::kRestore, &plan_), host_, Logs());
  const std::set<std::string> after = NamesIn("C");
  host_.activity.clear();
  RunFolders(host_.Input(RunDirection::kRestore, &plan_), host_, Logs());
  EXPECT_EQ(NamesIn("C"), after);
  EXPECT_EQ(NamesIn("D"), std::set<std::string>{"d.hwp"});
  const std::vector<std::string> lines = Activity();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "0건 되돌림처리"), lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.size() > 6 && line.substr(line.size() - 6) == "- SKIP";
                          }),
            5);
}

// ---------------------------------------------------------------------------
// Folders side by side

class SideBySideTest : public RunEngineTest {
 protected:
  static constexpr int kFolders = 8;
  static constexpr int kFilesPerFolder = 6;

  SideBySideTest() {
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = "store/f" + std::to_string(f);
      tree_.MakeFolder(folder);
      for (int n = 0; n < kFilesPerFolder; ++n) {
        tree_.WriteFile(folder + "/doc" + std::to_string(n) + ".txt", folder);
      }
      List({folder});
    }
  }

  void RunSideBySide() {
    std::vector<RunObserver*> workers;
    for (auto& worker : workers_) workers.push_back(&worker);
    RunFoldersSideBySide(host_.Input(RunDirection::kTransform), host_, workers, Logs());
  }

  // Every worker's lines, split into folder blocks: a folder's line, then
  // lines up to and including its count line.
  std::vector<std::vector<std::string>> Blocks() const {
    std::vector<std::vector<std::string>> blocks;
    for (const TestHost& worker : workers_) {
      for (const std::u16string& line : worker.activity) {
        const std::string text = U8(line);
        if (text.ends_with(kDelimiter)) blocks.emplace_back();
        EXPECT_FALSE(blocks.empty()) << "a line before any folder's: " << text;
        if (!blocks.empty()) blocks.back().push_back(text);
      }
    }
    return blocks;
  }

  TestHost workers_[3];
};

// Each folder is one worker's, whole: its block holds its folder line, its
// files' lines and its count line, as the one-at-a-time run gives it, and
// its records keep the order of its lines.
TEST_F(SideBySideTest, EachFolderIsOneWorkersWithItsLinesAndRecordsInOrder) {
  RunSideBySide();

  EXPECT_EQ(Activity(), std::vector<std::string>{"작업시작"});
  std::set<std::string> folders_seen;
  std::vector<std::string> records = ProcessingRecords();
  for (const std::vector<std::string>& block : Blocks()) {
    ASSERT_EQ(block.size(), kFilesPerFolder + 2u);
    const std::string& folder = block.front();
    EXPECT_TRUE(folders_seen.insert(folder).second) << folder << " handled twice";
    EXPECT_EQ(block.back(), std::to_string(kFilesPerFolder) + "건 변형처리");
    // This folder's records, in the processing log's order.
    std::vector<std::string> own;
    for (const std::string& record : records) {
      if (record.find("[" + folder) != std::string::npos) own.push_back(record);
    }
    ASSERT_EQ(own.size(), static_cast<std::size_t>(kFilesPerFolder)) << folder;
    for (int n = 0; n < kFilesPerFolder; ++n) {
      const std::string& old_path = block[static_cast<std::size_t>(n) + 1];
      const std::string new_path = old_path.substr(0, old_path.size() - 4) + "^txtcv++";
      EXPECT_EQ(own[static_cast<std::size_t>(n)],
                LogBytes(Info("SUCC", "[" + old_path + "] >> [" + new_path + "]")));
    }
  }
  EXPECT_EQ(folders_seen.size(), static_cast<std::size_t>(kFolders));
  for (int f = 0; f < kFolders; ++f) {
    for (int n = 0; n < kFilesPerFolder; ++n) {
      const std::string file = "store/f" + std::to_string(f) + "/doc" + std::to_string(n);
      EXPECT_TRUE(tree_.Exists(file + "^txtcv++")) << file;
    }
  }
  // Every line shown has its copy in the general log, once.
  std::multiset<std::string> copies;
  for (const std::string& record : GeneralRecords()) copies.insert(record);
  EXPECT_EQ(copies.count(LogBytes(ActivityCopy("작업시작"))), 1u);
  for (const std::vector<std::string>& block : Blocks()) {
    for (const std::string& line : block) {
      EXPECT_EQ(copies.count(LogBytes(ActivityCopy(line))), line.ends_with("건 변형처리") ? 8u : 1u)
          << line;
    }
  }
}

// A stop seen by one worker is the run's: every worker ends after its file
// in hand, each record names a file that moved, and the run ends with its
// stop line.
TEST_F(SideBySideTest, AStopSeenByOneWorkerEndsThemAll) {
  // Whichever worker handles a second file first asks for the stop (which
  // worker gets which folder is the threads' race).
  for (TestHost& worker : workers_) {
    worker.on_pump = [this](TestHost& self) {
      if (self.handled.size() == 2) host_.stop.Request();
    };
  }
  RunSideBySide();

  EXPECT_EQ(Activity(), (std::vector<std::string>{"작업시작", "작업중지!!!"}));
  int moved = 0;
  for (int f = 0; f < kFolders; ++f) {
    for (int n = 0; n < kFilesPerFolder; ++n) {
      const std::string file = "store/f" + std::to_string(f) + "/doc" + std::to_string(n);
      moved += tree_.Exists(file + "^txtcv++") ? 1 : 0;
    }
  }
  EXPECT_LT(moved, kFolders * kFilesPerFolder);
  EXPECT_EQ(ProcessingRecords().size(), static_cast<std::size_t>(moved));
  int handled = 0;
  for (const TestHost& worker : workers_) handled += static_cast<int>(worker.handled.size());
  EXPECT_EQ(handled, moved);
  for (const std::vector<std::string>& block : Blocks()) {
    // A block cut by the stop ends with the stop line and its count.
    if (block.size() < kFilesPerFolder + 2u) {
      ASSERT_GE(block.size(), 3u);
      EXPECT_EQ(block[block.size() - 2], "작업중지!!!");
    }
  }
}

// An exception that leaves one worker leaves the run, after the others
// ended theirs; nothing it did goes unrecorded.
TEST_F(SideBySideTest, AnExceptionOfOneWorkerLeavesTheRun) {
  for (TestHost& worker : workers_) {
    worker.throw_at_line = U16(std::to_string(kFilesPerFolder) + "건 변형처리");
  }
  EXPECT_THROW(RunSideBySide(), Exception);
  int moved = 0;
  for (int f = 0; f < kFolders; ++f) {
    for (int n = 0; n < kFilesPerFolder; ++n) {
      const std::string file = "store/f" + std::to_string(f) + "/doc" + std::to_string(n);
      moved += tree_.Exists(file + "^txtcv++") ? 1 : 0;
    }
  }
  EXPECT_EQ(ProcessingRecords().size(), static_cast<std::size_t>(moved));
  EXPECT_EQ(host_.position[0], 0) << "the bars reset";
}

}  // namespace
}  // namespace morwick
