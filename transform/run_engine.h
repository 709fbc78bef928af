// The run engine: the transform run and the restore run are one folder loop
// and one file loop with the direction as their parameter, and an undo is
// the same folder loop over a plan of moves. A run is given what it works
// on as a RunInput (the folder list, the direction, the plan, its policies
// and the stop request), and tells a RunObserver what it does: the lines,
// the bars and labels, the pumps and each file's outcome. It keeps the
// run's counts itself and writes every record, the general-log copy of each
// activity line included.
//
// RunFolders is single-threaded: every call happens on the caller's
// thread, and the observer's PumpEvents is where the front end's own events
// (a stop click) run. RunFoldersSideBySide hands whole folders to workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_file.h"
#include "platform/dir_enum.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "transform/folder_list.h"
#include "transform/folder_scan.h"
#include "transform/program_files.h"

namespace morwick {

enum class RunDirection { kTransform, kRestore };
enum class RunProgressBar { kPath, kFile };
enum class RunLabel { kPath, kFileName };
enum class FileOutcome { kMoved, kMoveFailed, kSkipped, kRaised };
// Why a listed folder was not gone through whole.
enum class FolderTrouble {
  kNotRead,       // it could not be opened or listed, in whole or in part
  kNotTheListed,  // its path leads to another folder than the one listed
  kMovedAway,     // its path stopped leading to it during its run
};

class FolderMoves;

// How a run tells that a listed folder is the one it lists.
enum class FolderIdentity {
  // By its identity (inode number, file id): the folder entered is the one
  // listed, and after each move its path still leads to it.
  kNumber,
  // By its name, for a file system that makes identities up anew (a CIFS
  // mount with noserverino, a NAS that keeps no file ids): a folder is
  // entered, and after each move still taken for its path, only while the
  // system's name for the open folder is its listed path itself, with no
  // link or mount of another folder on it. A folder moved into a listed
  // one's place between the listing and the run is taken for it.
  kPath,
};

// A request to stop a run: made by the front end (the window's stop
// button, a signal taken in by a pump) and read by the run after each file
// and folder. Every worker of a side-by-side run reads the same one, so a
// stop is the whole run's.
class RunStopRequest {
 public:
  void Request() { requested_.store(true, std::memory_order_relaxed); }
  void Clear() { requested_.store(false, std::memory_order_relaxed); }
  bool Requested() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};

// What a run is given. The folder list is read entry by entry as the run
// gets to it, since the window's may change in a pump (an entry read past
// the end of a list that shrank leaves the run by its exception); the rest
// is read once, when the run begins.
struct RunInput {
  RunDirection direction = RunDirection::kTransform;
  // The listed folders, each with the identity it had when it was listed:
  // the run enters only the folder that identity names.
  const TargetFolderList& folders;
  // Cleared when the run begins (after its start line and that line's
  // pump), then read after every file and folder.
  RunStopRequest& stop;
  // The sender named in the run's general-log records: the activity
  // lines' copies and the error records (the window: "TForm1").
  std::u16string sender_name;
  // An undo: entry i's files are not listed and tested but are `(*plan)[i]`,
  // in that order (an entry past the plan's end has none); each move is the
  // same no-replace move, with the same records, lines and guards. A file
  // no longer there under its `from` name is skipped (" - SKIP", "SIIP"),
  // one whose `to` name is taken fails (" - FAIL", "FAIL"). The count line
  // is "%d건 되돌림처리". Null: a transform or restore by `direction`.
  const std::vector<FolderMoves>* plan = nullptr;
  // Whether a listed folder that could not be read gets an error record in
  // the general log ("cannot read the folder"): the command-line tool's
  // habit; the window records none.
  bool records_unread_folders = false;
  FolderIdentity folder_identity = FolderIdentity::kNumber;
  // The files no run may rename, by full path: the running program's own.
  // Each such file fails as a file in use, with its FAIL record and line.
  std::vector<std::u16string> program_files = RunningProgramFiles();
};

// What a run tells its front end, on the thread that runs the folder.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The bars count what the run has begun: the folders of the list and the
  // files of the folder in hand. Each position is the run's own count.
  virtual void SetProgressPosition(RunProgressBar bar, int position) = 0;
  virtual void SetProgressMax(RunProgressBar bar, int maximum) = 0;
  virtual void SetLabelText(RunLabel label, const std::u16string& text) = 0;
  // Shows one activity line. The run has written its copy to the general
  // log already, and pumps right after.
  virtual void AddLog(const std::u16string& line) = 0;
  // Handles every front-end event already waiting (a stop click, a
  // signal), then returns.
  virtual void PumpEvents() = 0;
  // Told after each file's handling, with the reason of a failed move
  // (kNone for every other outcome); the window ignores it, the
  // command-line tool counts outcomes.
  virtual void FileHandled(FileOutcome outcome, const std::u16string& old_path,
                           const std::u16string& new_path, platform::MoveError error) {
    (void)outcome;
    (void)old_path;
    (void)new_path;
    (void)error;
  }
  // Told when a listed folder was not gone through whole. A folder that is
  // not the one listed, or that moved away, has had its FAIL line and its
  // general-log error record already; one that could not be read has had
  // its error record where the input's records_unread_folders asks for one.
  virtual void FolderTroubled(FolderTrouble trouble, const std::u16string& path) {
    (void)trouble;
    (void)path;
  }
  // Told once per run, after the file or line in hand, at the first record
  // of either log that did not reach its file: `record` names the day file
  // and the record. Returns whether the run says so in an activity line,
  // "로그기록실패!!! " and the record (the window does; the command-line
  // tool requests a stop instead).
  virtual bool RecordLost(const std::u16string& record) {
    (void)record;
    return false;
  }
  // Told when a listed folder's run is over, after its last line (its count
  // line, where it had files), so that an observer whose folders run side
  // by side can show each folder's lines together.
  virtual void FolderDone() {}
};

struct RunLogs {
  TLogFile& general;
  TLogFile& processing;
};

// The two day logs the runs write, at lgInfomation in `environment`: the
// general log, then the processing-result log, whose suffix "처리결과"
// opens its day file (header block first) at once. A day file that cannot
// be opened is no error here: each log tries again at its next record.
struct DayLogs {
  std::unique_ptr<TLogFile> general;
  std::unique_ptr<TLogFile> processing;
  RunLogs Logs() const { return RunLogs{*general, *processing}; }
};
DayLogs OpenDayLogs(const TLogFile::Environment& environment);

// The first of the two logs whose day file cannot be opened for writing
// now (the processing log first: it is the record of the moves, the one a
// run is undone by); null when both can. A front end starts a run only
// when both can, so that nothing is renamed that cannot be recorded.
TLogFile* DayLogNotOpen(RunLogs logs);

// The question a run is confirmed by, for `folder_count` listed folders:
// "총 %d 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?" (or "복원하시겠습니까?").
std::u16string ConfirmationQuestion(RunDirection direction, int folder_count);

// The run `input` asks for: "작업시작", the stop request cleared, then each
// listed folder's files, told to `observer`. An exception outside a file's
// own guard (an entry read past the end of a list that shrank) leaves this
// function, after the progress bars are reset.
//
// Every folder and file is reached through `disk`. A folder is entered only
// when the folder its path leads to now is the one listed; its files are
// listed and moved through the one open folder, and a move is recorded as
// a move only while the folder's path still leads there (otherwise it is
// moved back and the rest of the folder fails). A file that is one of the
// two logs' open day files is never moved: it fails as a file in use.
void RunFolders(const RunInput& input, RunObserver& observer, RunLogs logs,
                platform::FileSystem& disk = platform::RealFileSystem());

// One move of an undo, inside one folder: the file's name now, and the name
// it is given back.
struct NameMove {
  std::u16string from_name;
  std::u16string to_name;
  friend bool operator==(const NameMove&, const NameMove&) = default;
};
struct NameMoveView {
  std::u16string_view from_name;
  std::u16string_view to_name;
};

// One folder's moves of an undo, in the order to make them. The names lie
// back to back in one pool (a name may lie there and be in no move), each
// move two places in it: a million moves cost their names' units and 16
// bytes each, and a planner that keeps its names in the pool as it reads
// hands the pool over without a copy.
class FolderMoves {
 public:
  FolderMoves() = default;
  FolderMoves(std::initializer_list<NameMove> moves);

  // A place in the pool.
  struct Place {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };
  // Puts `name` in the pool (in no move yet). Throws std::length_error past
  // 2^32 units.
  Place Keep(std::u16string_view name);
  std::u16string_view At(Place place) const {
    return std::u16string_view(pool_).substr(place.at, place.length);
  }
  // Appends a move of names kept.
  void Add(Place from_name, Place to_name) { moves_.push_back({from_name, to_name}); }
  void Add(std::u16string_view from_name, std::u16string_view to_name);

  std::size_t size() const { return moves_.size(); }
  bool empty() const { return moves_.empty(); }
  NameMoveView operator[](std::size_t index) const {
    return {At(moves_[index].from), At(moves_[index].to)};
  }
  std::vector<NameMove> ToVector() const;
  friend bool operator==(const FolderMoves& a, const FolderMoves& b) {
    return a.ToVector() == b.ToVector();
  }

 private:
  struct Move {
    Place from, to;
  };
  std::u16string pool_;
  std::vector<Move> moves_;
};

// RunFolders with up to `workers.size()` listed folders handled at once,
// each folder by one worker thread that tells the observer of its own.
// `observer`, on the calling thread, is told the start line, the folder
// bar's maximum and, when the run was stopped, the closing stop line; each
// worker's observer is told, on that worker's thread, everything of the
// folders it takes: their lines, pumps, bars, labels and outcomes, and
// FolderDone after each. A worker takes the next folder of the list when
// it has done one, and ends after the file in hand once the input's stop
// request is made.
//
// Each folder's lines and records are exactly those RunFolders gives it,
// each record written right after its move and before that worker's next,
// but the folders' lines and records are interleaved in the day logs in
// the order the workers reach them. The input's folder list must not
// change during such a run, and the logs and `disk` must be safe to use
// from several threads. With one worker it is RunFolders. An exception
// that leaves a worker ends the others after their file in hand and
// leaves this function, after the bars are reset.
void RunFoldersSideBySide(const RunInput& input, RunObserver& observer,
                          const std::vector<RunObserver*>& workers, RunLogs logs,
                          platform::FileSystem& disk = platform::RealFileSystem());

}  // namespace morwick
