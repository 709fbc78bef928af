// One run is one Run object: the folder loop, the file loop and what they
// keep from folder to folder (the file list, the path buffers, whether a
// lost record was told). The moves of one folder go through the one
// RunFolder it was listed by, so that a move looks up the two names alone;
// the full paths, which the records and lines show, are built once per file
// into buffers the run keeps.
#include "transform/run_engine.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>

#include "log/day_log_names.h"
#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/activity_lines.h"
#include "transform/name_scheme.h"
#include "transform/side_by_side.h"

namespace morwick {

namespace {

constexpr std::u16string_view kNotTheListedMessage =
    u"not the folder that was listed (replaced after it was listed); not entered";
constexpr std::u16string_view kMovedAwayMessage =
    u"the folder was moved during its run; its remaining files were not moved";
constexpr std::u16string_view kNotReadMessage = u"cannot read the folder";

// The records' function names and formats, made once rather than for every
// file.
const std::u16string kMovedName{kMovedTag};
const std::u16string kMoveFailedName{kMoveFailedTag};
const std::u16string kSkippedName{kSkippedTag};
const std::u16string kMovedRecordFormat{kMovedFormat};
const std::u16string kFileExceptionFormat = u"[%s]처리중에러  %s";

// What one file's handling builds, kept from file to file by the run.
// `new_path` stays empty unless the file took part.
struct FilePaths {
  std::u16string old_path;
  std::u16string new_name;
  std::u16string new_path;
  std::u16string line;    // an activity line with its " - SKIP" or " - FAIL"
  FormatArgs moved_args;  // the "SUCC" record's arguments, borrowed from the two paths
};

bool PassesTest(RunDirection direction, const std::u16string& name) {
  return direction == RunDirection::kTransform ? PassesForwardTest(name) : PassesReverseTest(name);
}

// The transform's name is made in `new_name`'s own storage, kept from file to
// file; the restore's comes with its mapping record.
void MakeNewFileName(RunDirection direction, const std::u16string& name, RunLogs logs,
                     std::u16string& new_name) {
  if (direction == RunDirection::kTransform) {
    ChangeFileExtInto(name, new_name);
  } else {
    new_name = GfReverseCorvaneServerChangeFileExt(name, &logs.general);
  }
}

// An undo's count line says "되돌림" where the runs say what they did.
std::u16string CountLine(RunDirection direction, bool undo, int moved) {
  const std::u16string_view end = undo                                     ? kUndoneCountEnd
                                  : direction == RunDirection::kTransform ? kTransformedCountEnd
                                                                          : kRestoredCountEnd;
  return FormatText(u"%d", {moved}).append(end);
}

// The folder whose files are being handled, and what its run has learnt of it.
struct FolderInHand {
  platform::RunFolder* disk = nullptr;  // null: the folder could not be opened
  const std::u16string* path = nullptr;
  bool holds_logs = false;     // it is the folder of a log's day file
  bool holds_program = false;  // it is the folder of one of the program's files
  bool moved_away = false;     // its path no longer leads to it
};

// A file no run renames: its folder's identity and its own.
struct ProgramFile {
  platform::FolderId folder;
  platform::FolderId file;
};

class Run {
 public:
  // `aborted`, when given, is shared by the workers of one run: raised when
  // one of them ended by an exception, so that the others end too.
  Run(const RunInput& input, RunObserver& observer, RunLogs logs, platform::FileSystem& disk,
      const std::atomic<bool>* aborted = nullptr)
      : input_(input),
        observer_(observer),
        logs_(logs),
        disk_(disk),
        plan_(input.plan),
        aborted_(aborted),
        general_lost_at_start_(logs.general.LostRecordCount()),
        processing_lost_at_start_(logs.processing.LostRecordCount()),
        program_files_(FindProgramFiles(input.program_files, disk)) {}

  // "작업시작", the stop request cleared, then every listed folder; the
  // bars are reset however it ends.
  void Whole() {
    StartLine();
    try {
      AllFolders();
    } catch (...) {
      ResetProgressBars();
      throw;
    }
    ResetProgressBars();
  }

  // The start of a side-by-side run, on the calling thread: "작업시작", the
  // stop request cleared, the folder bar's maximum.
  void Begin() {
    StartLine();
    SetUpBars();
  }

  // Its end: the stop line when the run was stopped, the bars reset.
  void End(bool stopped) {
    if (stopped) AddLine(std::u16string(kStopLine));
    ResetProgressBars();
  }

  // One worker of a side-by-side run: the listed folders it takes from
  // `next`, one at a time, until none is left or the run is stopped.
  void TakeFolders(std::atomic<int>& next) {
    const int folder_count = input_.folders.Count();
    while (!Stopped()) {
      const int index = next.fetch_add(1);
      if (index >= folder_count) return;
      FolderTurn(index);
    }
  }

  // Whether the run is to stop: asked, or ended by another worker's
  // exception.
  bool Stopped() const {
    return input_.stop.Requested() || (aborted_ != nullptr && aborted_->load());
  }

 private:
  // "작업시작", then the stop request cleared: a stop handled in that line's
  // pump is discarded.
  void StartLine() {
    AddLine(std::u16string(kStartLine));
    input_.stop.Clear();
  }

  void SetUpBars() {
    ResetProgressBars();
    observer_.SetProgressMax(RunProgressBar::kPath, input_.folders.Count());
    observer_.SetProgressMax(RunProgressBar::kFile, 0);
  }

  // Entry `index` of the folder list in its turn: the folder bar, the
  // folder's files, a lost record told, a pump.
  void FolderTurn(int index) {
    observer_.SetProgressPosition(RunProgressBar::kPath, index + 1);
    ListedFolder(index);
    NoteLostRecord();
    observer_.PumpEvents();
  }

  void AllFolders() {
    SetUpBars();
    const int folder_count = input_.folders.Count();
    for (int index = 0; index < folder_count; ++index) {
      FolderTurn(index);
      if (Stopped()) {
        AddLine(std::u16string(kStopLine));
        break;
      }
    }
  }

  // One folder's files, through `folder` (null when it could not be opened:
  // then every move fails, each with its record and line). Returns the
  // number moved.
  int Files(platform::RunFolder* folder, const std::u16string& folder_path,
            const FileNameList& names) {
    observer_.PumpEvents();
    moved_ = 0;
    observer_.SetProgressPosition(RunProgressBar::kFile, 0);
    observer_.SetProgressMax(RunProgressBar::kFile, static_cast<int>(names.size()));
    observer_.SetLabelText(RunLabel::kPath, folder_path);
    FolderInHand open{folder, &folder_path, folder != nullptr && HoldsLogs(*folder),
                      folder != nullptr && HoldsProgram(*folder)};
    for (std::size_t index = 0; index < names.size(); ++index) {
      const std::u16string& name = names[index];
      observer_.SetProgressPosition(RunProgressBar::kFile, static_cast<int>(index) + 1);
      observer_.SetLabelText(RunLabel::kFileName, name);
      observer_.PumpEvents();
      planned_to_ = moves_ != nullptr ? std::optional((*moves_)[index].to_name) : std::nullopt;
      HandleFileGuarded(open, name);
      NoteLostRecord();
      if (Stopped()) {
        AddLine(std::u16string(kStopLine));
        break;
      }
    }
    observer_.SetProgressPosition(RunProgressBar::kFile, 0);
    return moved_;
  }

  void ResetProgressBars() {
    observer_.SetProgressPosition(RunProgressBar::kPath, 0);
    observer_.SetProgressPosition(RunProgressBar::kFile, 0);
  }

  // One activity line: its copy in the general log under the input's
  // sender, the observer shows it, then a pump.
  void AddLine(const std::u16string& line) {
    logs_.general.Write(input_.sender_name, line, lgInfomation);
    observer_.AddLog(line);
    observer_.PumpEvents();
  }

  // One entry of the folder list: entered only when it is the folder listed.
  void ListedFolderLines(int index) {
    const std::u16string folder_path = platform::WithTrailingDelimiter(input_.folders.At(index));
    std::unique_ptr<platform::RunFolder> folder = disk_.OpenFolder(folder_path);
    if (folder == nullptr) {
      NotRead(folder_path);
      return;
    }
    if (!IsTheListed(*folder, input_.folders.IdAt(index))) {
      AddLine(folder_path + u" - FAIL");
      RecordError(folder_path, kNotTheListedMessage);
      observer_.FolderTroubled(FolderTrouble::kNotTheListed, folder_path);
      return;
    }
    FolderFiles(*folder, index, folder_path);
    // A move killed mid-way may have left a marker there, which no listing
    // of a run shows; settled from the markers the listing met.
    folder->SettleLeftoverMoves();
    if (!file_list_.empty()) {
      AddLine(folder_path);
      const int moved = Files(folder.get(), folder_path, file_list_);
      AddLine(CountLine(input_.direction, plan_ != nullptr, moved));
    }
    moves_ = nullptr;
  }

  // Whether the folder opened is the one listed, with `listed` the identity
  // it had then.
  bool IsTheListed(const platform::RunFolder& folder,
                   const std::optional<platform::FolderId>& listed) const {
    if (input_.folder_identity == FolderIdentity::kPath) return folder.NamedAtItsPath();
    return listed && *listed == folder.Id();
  }

  // Whether the folder's path still leads to it, after a move in it.
  bool StillAtItsPath(const platform::RunFolder& folder) const {
    return input_.folder_identity == FolderIdentity::kPath ? folder.NamedAtItsPath()
                                                           : folder.StillAtItsPath();
  }

  // One entry of the folder list, then the observer told that it is done.
  void ListedFolder(int index) {
    ListedFolderLines(index);
    observer_.FolderDone();
  }

  // A listed folder that could not be read, in whole or in part.
  void NotRead(const std::u16string& folder_path) {
    if (input_.records_unread_folders) RecordError(folder_path, kNotReadMessage);
    observer_.FolderTroubled(FolderTrouble::kNotRead, folder_path);
  }

  // The names the folder's run goes through: its listing, or the plan's
  // moves for entry `index`.
  void FolderFiles(platform::RunFolder& folder, int index, const std::u16string& folder_path) {
    if (plan_ != nullptr) {
      moves_ = static_cast<std::size_t>(index) < plan_->size() ? &(*plan_)[index] : nullptr;
      file_list_.clear();
      if (moves_ != nullptr) {
        for (std::size_t i = 0; i < moves_->size(); ++i) {
          file_list_.emplace_back((*moves_)[i].from_name);
        }
      }
      return;
    }
    // A listing that failed part way still gives its files their run.
    if (folder.ListFiles(file_list_) == platform::ListOutcome::kFailed) NotRead(folder_path);
  }

  bool HoldsLogs(platform::RunFolder& folder) {
    for (TLogFile* log : {&logs_.general, &logs_.processing}) {
      if (disk_.FolderIdOf(log->GetLogPath()) == folder.Id()) return true;
    }
    return false;
  }

  // The identities of the program's files that are there, each read once
  // a run through the folder that holds it.
  static std::vector<ProgramFile> FindProgramFiles(const std::vector<std::u16string>& paths,
                                                   platform::FileSystem& disk) {
    std::vector<ProgramFile> found;
    for (const std::u16string& path : paths) {
      const std::size_t name_at = platform::FileNameStart(path);
      if (name_at == 0 || name_at == path.size()) continue;
      const std::unique_ptr<platform::RunFolder> folder = disk.OpenFolder(path.substr(0, name_at));
      if (folder == nullptr) continue;
      if (const std::optional<platform::FolderId> file = folder->EntryId(path.substr(name_at))) {
        found.push_back(ProgramFile{folder->Id(), *file});
      }
    }
    return found;
  }

  bool HoldsProgram(const platform::RunFolder& folder) const {
    return std::any_of(program_files_.begin(), program_files_.end(),
                       [&](const ProgramFile& file) { return file.folder == folder.Id(); });
  }

  // Whether `name` is one of the program's own files.
  bool IsProgramFile(const FolderInHand& folder, const std::u16string& name) {
    if (!folder.holds_program) return false;
    const std::optional<platform::FolderId> file = folder.disk->EntryId(name);
    return file && std::any_of(program_files_.begin(), program_files_.end(),
                               [&](const ProgramFile& kept) { return kept.file == *file; });
  }

  // Whether `name` is the day file a log has open now (the date may change
  // during a folder, so asked for each file; only in a folder of the logs).
  bool IsOpenLogFile(const FolderInHand& folder, const std::u16string& name) {
    if (!folder.holds_logs) return false;
    const std::optional<platform::FolderId> file = folder.disk->EntryId(name);
    if (!file) return false;
    return file == logs_.general.OpenFileId() || file == logs_.processing.OpenFileId();
  }

  // The decision for one file and its records, in the order each outcome
  // gives them. `moved_` is raised only after a moved file's record and line.
  //
  // A planned move has passed its test already; a file that is no longer
  // there to move is skipped, as the runs skip a file they leave alone.
  FileOutcome HandleFile(FolderInHand& folder, const std::u16string& name) {
    const std::u16string& old_path = paths_.old_path;
    if (!planned_to_ && !PassesTest(input_.direction, name)) return Skipped();
    std::u16string& new_name = paths_.new_name;
    if (planned_to_) {
      new_name.assign(*planned_to_);
    } else {
      MakeNewFileName(input_.direction, name, logs_, new_name);
    }
    paths_.new_path.assign(*folder.path).append(new_name);
    const platform::MoveError error = Move(folder, name, new_name);
    if (error == platform::MoveError::kSourceMissing && planned_to_) {
      paths_.new_path.clear();
      return Skipped();
    }
    if (error != platform::MoveError::kNone) {
      move_error_ = error;
      logs_.processing.Write(kMoveFailedName, old_path, lgInfomation);
      paths_.line.assign(old_path).append(u" - FAIL");
      AddLine(paths_.line);
      return FileOutcome::kMoveFailed;
    }
    paths_.moved_args.clear();
    paths_.moved_args.push_back(FormatArg::Borrowed(old_path));
    paths_.moved_args.push_back(FormatArg::Borrowed(paths_.new_path));
    logs_.processing.Write(kMovedName, kMovedRecordFormat, paths_.moved_args, lgInfomation);
    AddLine(old_path);
    ++moved_;
    return FileOutcome::kMoved;
  }

  FileOutcome Skipped() {
    paths_.line.assign(paths_.old_path).append(u" - SKIP");
    AddLine(paths_.line);
    logs_.processing.Write(kSkippedName, paths_.old_path, lgInfomation);
    return FileOutcome::kSkipped;
  }

  // The move itself. A move made after the folder's path stopped leading to
  // the folder would be recorded under a path that no longer names it: it
  // is moved back, and it and the rest of the folder fail. Should the move
  // back fail, the file did move, and is recorded so. kNone: moved.
  platform::MoveError Move(FolderInHand& folder, const std::u16string& from,
                           const std::u16string& to) {
    using platform::MoveError;
    if (folder.disk == nullptr || folder.moved_away) return MoveError::kFolderNotOpen;
    if (IsOpenLogFile(folder, from) || IsProgramFile(folder, from)) return MoveError::kInUse;
    const MoveError error = folder.disk->MoveNoReplace(from, to);
    if (error != MoveError::kNone || StillAtItsPath(*folder.disk)) return error;
    folder.moved_away = true;
    RecordError(*folder.path, kMovedAwayMessage);
    observer_.FolderTroubled(FolderTrouble::kMovedAway, *folder.path);
    return folder.disk->MoveNoReplace(to, from) == MoveError::kNone ? MoveError::kFolderNotOpen
                                                                     : MoveError::kNone;
  }

  // An error record of the general log about `subject` (a file's name or a
  // folder's path), in the one layout both have.
  void RecordError(const std::u16string& subject, std::u16string_view message) {
    logs_.general.Write(input_.sender_name, kFileExceptionFormat,
                        {subject, std::u16string(message)}, lgError);
  }

  // One file under its own guard: whatever it raises is recorded in the
  // general log and the run goes on with the next file.
  void HandleFileGuarded(FolderInHand& folder, const std::u16string& name) {
    paths_.old_path.assign(*folder.path).append(name);
    paths_.new_path.clear();
    move_error_ = platform::MoveError::kNone;
    FileOutcome outcome = FileOutcome::kRaised;
    try {
      outcome = HandleFile(folder, name);
    } catch (...) {
      RecordError(name, CurrentExceptionMessage());
    }
    observer_.FileHandled(outcome, paths_.old_path, paths_.new_path, move_error_);
  }

  // Tells the observer of the first record of this run that did not reach its
  // file; the processing log's, when both lost one. Each log is asked
  // about this run alone: the window keeps its logs for its whole session,
  // and a log's last lost record may be one of an earlier run.
  void NoteLostRecord() {
    if (lost_told_) return;
    const bool processing_lost = logs_.processing.LostRecordCount() != processing_lost_at_start_;
    const bool general_lost = logs_.general.LostRecordCount() != general_lost_at_start_;
    if (!processing_lost && !general_lost) return;
    lost_told_ = true;
    const std::u16string record =
        processing_lost ? logs_.processing.LastLostRecord() : logs_.general.LastLostRecord();
    if (observer_.RecordLost(record)) AddLine(std::u16string(kLostRecordLine) + record);
  }

  const RunInput& input_;
  RunObserver& observer_;
  const RunLogs logs_;
  platform::FileSystem& disk_;
  const std::vector<FolderMoves>* const plan_;
  const std::atomic<bool>* const aborted_;
  const FolderMoves* moves_ = nullptr;         // the plan's moves for the folder in hand
  std::optional<std::u16string_view> planned_to_;  // the planned new name of the file in hand
  // Each log's lost records before this run.
  const std::uint64_t general_lost_at_start_;
  const std::uint64_t processing_lost_at_start_;
  const std::vector<ProgramFile> program_files_;
  bool lost_told_ = false;
  int moved_ = 0;
  platform::MoveError move_error_ = platform::MoveError::kNone;  // why the file in hand failed
  FileNameList file_list_;
  FilePaths paths_;
};

}  // namespace

void RunFolders(const RunInput& input, RunObserver& observer, RunLogs logs,
                platform::FileSystem& disk) {
  // Made first, so that a start line that cannot be recorded counts as lost.
  Run run(input, observer, logs, disk);
  run.Whole();
}

void RunFoldersSideBySide(const RunInput& input, RunObserver& observer,
                          const std::vector<RunObserver*>& workers, RunLogs logs,
                          platform::FileSystem& disk) {
  if (workers.size() <= 1) {
    RunFolders(input, workers.empty() ? observer : *workers.front(), logs, disk);
    return;
  }
  Run main_run(input, observer, logs, disk);
  main_run.Begin();
  std::atomic<bool> aborted{false};
  std::atomic<int> next{0};
  const auto take_folders = [&](int i) {
    Run worker(input, *workers[static_cast<std::size_t>(i)], logs, disk, &aborted);
    worker.TakeFolders(next);
  };
  try {
    OnWorkers(static_cast<int>(workers.size()), take_folders, aborted);
  } catch (...) {
    // The run ends without a stop line, and the worker's exception goes on.
    observer.PumpEvents();
    main_run.End(false);
    throw;
  }
  observer.PumpEvents();
  main_run.End(main_run.Stopped());
}

DayLogs OpenDayLogs(const TLogFile::Environment& environment) {
  DayLogs logs;
  logs.general = std::make_unique<TLogFile>(lgInfomation, u"", environment);
  logs.processing = std::make_unique<TLogFile>(lgInfomation, u"", environment);
  logs.processing->ChangeSuffix(std::u16string(kProcessingSuffix));
  return logs;
}

TLogFile* DayLogNotOpen(RunLogs logs) {
  for (TLogFile* log : {&logs.processing, &logs.general}) {
    if (!log->EnsureOpen()) return log;
  }
  return nullptr;
}

std::u16string ConfirmationQuestion(RunDirection direction, int folder_count) {
  return FormatText(direction == RunDirection::kTransform
                        ? u"총 %d 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?"
                        : u"총 %d 개의 폴더내 모든 파일의 확장자를 복원하시겠습니까?",
                    {folder_count});
}

FolderMoves::FolderMoves(std::initializer_list<NameMove> moves) {
  for (const NameMove& move : moves) Add(move.from_name, move.to_name);
}

FolderMoves::Place FolderMoves::Keep(std::u16string_view name) {
  if (name.size() > UINT32_MAX - pool_.size()) {
    throw std::length_error("the moves' names pool is full");
  }
  const Place place{static_cast<std::uint32_t>(pool_.size()),
                    static_cast<std::uint32_t>(name.size())};
  pool_.append(name);
  return place;
}

void FolderMoves::Add(std::u16string_view from_name, std::u16string_view to_name) {
  const Place from = Keep(from_name);
  Add(from, Keep(to_name));
}

std::vector<NameMove> FolderMoves::ToVector() const {
  std::vector<NameMove> moves;
  moves.reserve(moves_.size());
  for (const Move& move : moves_) {
    moves.push_back({std::u16string(At(move.from)), std::u16string(At(move.to))});
  }
  return moves;
}

}  // namespace morwick
