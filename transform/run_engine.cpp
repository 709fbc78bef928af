// One run is one Run object: the folder loop, the file loop and what they
// keep from folder to folder (the file list, the path buffers, whether a
// lost record was told). The moves of one folder go through the one
// RunFolder it was listed by, so that a move looks up the two names alone;
// the full paths, which the records and lines show, are built once per file
// into buffers the run keeps.
#include "transform/run_engine.h"

#include <exception>

#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/name_scheme.h"

namespace morwick {

namespace {

constexpr std::u16string_view kStopLine = u"작업중지!!!";
// Recorded for a file whose handling raised something that is neither the
// core's exception nor a standard one, and so carries no message.
constexpr std::u16string_view kUnknownExceptionMessage = u"Unknown exception";
constexpr std::u16string_view kNotTheListedMessage =
    u"not the folder that was listed (replaced after it was listed); not entered";
constexpr std::u16string_view kMovedAwayMessage =
    u"the folder was moved during its run; its remaining files were not moved";

// The records' function names and formats, made once rather than for every
// file.
const std::u16string kMovedName = u"SUCC";
const std::u16string kMoveFailedName = u"FAIL";
const std::u16string kSkippedName = u"SIIP";
const std::u16string kMovedFormat = u"[%s] >> [%s]";
const std::u16string kFileExceptionFormat = u"[%s]처리중에러  %s";

// What one file's handling builds, kept from file to file by the run.
// `new_path` stays empty unless the file took part.
struct FilePaths {
  std::u16string old_path;
  std::u16string new_path;
  std::u16string line;    // an activity line with its " - SKIP" or " - FAIL"
  FormatArgs moved_args;  // the "SUCC" record's arguments, borrowed from the two paths
};

bool TakesPart(RunDirection direction, const std::u16string& name) {
  return direction == RunDirection::kTransform ? PassesForwardTest(name) : PassesReverseTest(name);
}

std::u16string NewFileNameFor(RunDirection direction, const std::u16string& name, RunLogs logs) {
  return direction == RunDirection::kTransform
             ? GfCorvaneServerChangeFileExt(name)
             : GfReverseCorvaneServerChangeFileExt(name, &logs.general);
}

// An undo's count line says "되돌림" where the runs say what they did.
std::u16string CountLine(RunDirection direction, bool undo, int moved) {
  if (undo) return FormatText(u"%d건 되돌림처리", {moved});
  return FormatText(direction == RunDirection::kTransform ? u"%d건 변형처리" : u"%d건 복원처리",
                    {moved});
}

void RaiseProgress(RunHost& host, RunProgressBar bar) {
  host.SetProgressPosition(bar, host.ProgressPosition(bar) + 1);
}

void ResetProgressBars(RunHost& host) {
  host.SetProgressPosition(RunProgressBar::kPath, 0);
  host.SetProgressPosition(RunProgressBar::kFile, 0);
}

// The folder whose files are being handled, and what its run has learnt of it.
struct FolderInHand {
  platform::RunFolder* disk = nullptr;  // null: the folder could not be opened
  const std::u16string* path = nullptr;
  bool holds_logs = false;  // it is the folder of a log's day file
  bool moved_away = false;  // its path no longer leads to it
};

class Run {
 public:
  // `plan` null: the folders' files are listed and tested by `direction`;
  // otherwise they are the plan's moves, entry by entry of the host's list.
  Run(RunDirection direction, RunHost& host, RunLogs logs, platform::FileSystem& disk,
      const std::vector<FolderMoves>* plan = nullptr)
      : direction_(direction),
        host_(host),
        logs_(logs),
        disk_(disk),
        plan_(plan),
        lost_at_start_(LostRecords()) {}

  void AllFolders() {
    ResetProgressBars(host_);
    host_.SetProgressMax(RunProgressBar::kPath, host_.FolderCount());
    host_.SetProgressMax(RunProgressBar::kFile, 0);
    const int folder_count = host_.FolderCount();
    for (int index = 0; index < folder_count; ++index) {
      ListedFolder(index);
      NoteLostRecord();
      host_.PumpEvents();
      if (host_.StopRequested()) {
        host_.AddLog(std::u16string(kStopLine));
        break;
      }
    }
  }

  // One folder's files, through `folder` (null when it could not be opened:
  // then every move fails, each with its record and line). Returns the
  // number moved.
  int Files(platform::RunFolder* folder, const std::u16string& PathName,
            const FileNameList& FileList) {
    host_.PumpEvents();
    moved_ = 0;
    host_.SetProgressPosition(RunProgressBar::kFile, 0);
    host_.SetProgressMax(RunProgressBar::kFile, static_cast<int>(FileList.size()));
    host_.SetLabelText(RunLabel::kPath, PathName);
    FolderInHand open{folder, &PathName, folder != nullptr && HoldsLogs(*folder)};
    for (std::size_t index = 0; index < FileList.size(); ++index) {
      const std::u16string& name = FileList[index];
      RaiseProgress(host_, RunProgressBar::kFile);
      host_.SetLabelText(RunLabel::kFileName, name);
      host_.PumpEvents();
      planned_to_ = moves_ != nullptr ? &(*moves_)[index].to_name : nullptr;
      HandleFileGuarded(open, name);
      NoteLostRecord();
      if (host_.StopRequested()) {
        host_.AddLog(std::u16string(kStopLine));
        break;
      }
    }
    host_.SetProgressPosition(RunProgressBar::kFile, 0);
    return moved_;
  }

 private:
  // One entry of the folder list: entered only when it is the folder listed.
  void ListedFolder(int index) {
    RaiseProgress(host_, RunProgressBar::kPath);
    const std::u16string SelPath = platform::WithTrailingDelimiter(host_.FolderAt(index));
    std::unique_ptr<platform::RunFolder> folder = disk_.OpenFolder(SelPath);
    if (folder == nullptr) {
      host_.FolderTroubled(FolderTrouble::kNotRead, SelPath);
      return;
    }
    const std::optional<platform::FolderId> listed = host_.FolderIdAt(index);
    if (!listed || *listed != folder->Id()) {
      host_.AddLog(SelPath + u" - FAIL");
      RecordError(SelPath, kNotTheListedMessage);
      host_.FolderTroubled(FolderTrouble::kNotTheListed, SelPath);
      return;
    }
    FolderFiles(*folder, index, SelPath);
    if (!file_list_.empty()) {
      host_.AddLog(SelPath);
      const int moved = Files(folder.get(), SelPath, file_list_);
      host_.AddLog(CountLine(direction_, plan_ != nullptr, moved));
    }
    moves_ = nullptr;
  }

  // The names the folder's run goes through: its listing, or the plan's
  // moves for entry `index`.
  void FolderFiles(platform::RunFolder& folder, int index, const std::u16string& SelPath) {
    if (plan_ != nullptr) {
      moves_ = static_cast<std::size_t>(index) < plan_->size() ? &(*plan_)[index] : nullptr;
      file_list_.clear();
      if (moves_ != nullptr) {
        for (const NameMove& move : *moves_) file_list_.push_back(move.from_name);
      }
      return;
    }
    // A listing that failed part way still gives its files their run.
    if (folder.ListFiles(file_list_) == platform::ListOutcome::kFailed) {
      host_.FolderTroubled(FolderTrouble::kNotRead, SelPath);
    }
  }

  bool HoldsLogs(platform::RunFolder& folder) {
    for (TLogFile* log : {&logs_.general, &logs_.processing}) {
      if (disk_.FolderIdOf(log->GetLogPath()) == folder.Id()) return true;
    }
    return false;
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
  FileOutcome HandleFile(FolderInHand& folder, const std::u16string& OrgFileName) {
    const std::u16string& old_path = paths_.old_path;
    if (planned_to_ == nullptr && !TakesPart(direction_, OrgFileName)) return Skipped();
    const std::u16string NewFileName = planned_to_ != nullptr
                                           ? *planned_to_
                                           : NewFileNameFor(direction_, OrgFileName, logs_);
    paths_.new_path.assign(*folder.path).append(NewFileName);
    const platform::MoveError error = Move(folder, OrgFileName, NewFileName);
    if (error == platform::MoveError::kSourceMissing && planned_to_ != nullptr) {
      paths_.new_path.clear();
      return Skipped();
    }
    if (error != platform::MoveError::kNone) {
      logs_.processing.Write(kMoveFailedName, old_path, lgInfomation);
      paths_.line.assign(old_path).append(u" - FAIL");
      host_.AddLog(paths_.line);
      return FileOutcome::kMoveFailed;
    }
    paths_.moved_args.clear();
    paths_.moved_args.push_back(FormatArg::Borrowed(old_path));
    paths_.moved_args.push_back(FormatArg::Borrowed(paths_.new_path));
    logs_.processing.Write(kMovedName, kMovedFormat, paths_.moved_args, lgInfomation);
    host_.AddLog(old_path);
    ++moved_;
    return FileOutcome::kMoved;
  }

  FileOutcome Skipped() {
    paths_.line.assign(paths_.old_path).append(u" - SKIP");
    host_.AddLog(paths_.line);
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
    if (IsOpenLogFile(folder, from)) return MoveError::kInUse;
    const MoveError error = folder.disk->MoveNoReplace(from, to);
    if (error != MoveError::kNone || folder.disk->StillAtItsPath()) return error;
    folder.moved_away = true;
    RecordError(*folder.path, kMovedAwayMessage);
    host_.FolderTroubled(FolderTrouble::kMovedAway, *folder.path);
    return folder.disk->MoveNoReplace(to, from) == MoveError::kNone ? MoveError::kFolderNotOpen
                                                                     : MoveError::kNone;
  }

  // An error record of the general log about `subject` (a file's name or a
  // folder's path), in the one layout both have.
  void RecordError(const std::u16string& subject, std::u16string_view message) {
    logs_.general.Write(host_.Sender(), kFileExceptionFormat, {subject, std::u16string(message)},
                        lgError);
  }

  // One file under its own guard: whatever it raises is recorded in the
  // general log and the run goes on with the next file.
  void HandleFileGuarded(FolderInHand& folder, const std::u16string& OrgFileName) {
    paths_.old_path.assign(*folder.path).append(OrgFileName);
    paths_.new_path.clear();
    FileOutcome outcome = FileOutcome::kRaised;
    try {
      outcome = HandleFile(folder, OrgFileName);
    } catch (const Exception& error) {
      RecordError(OrgFileName, error.Message());
    } catch (const std::exception& error) {
      RecordError(OrgFileName, platform::FromUtf8(error.what()));
    } catch (...) {
      RecordError(OrgFileName, kUnknownExceptionMessage);
    }
    host_.FileHandled(outcome, paths_.old_path, paths_.new_path);
  }

  std::uint64_t LostRecords() const {
    return logs_.general.LostRecordCount() + logs_.processing.LostRecordCount();
  }

  // Tells the host of the first record of this run that did not reach its
  // file; the processing log's, when both lost one.
  void NoteLostRecord() {
    if (lost_told_ || LostRecords() == lost_at_start_) return;
    lost_told_ = true;
    std::u16string record = logs_.processing.LastLostRecord();
    if (record.empty()) record = logs_.general.LastLostRecord();
    host_.RecordLost(record);
  }

  const RunDirection direction_;
  RunHost& host_;
  const RunLogs logs_;
  platform::FileSystem& disk_;
  const std::vector<FolderMoves>* const plan_;
  const FolderMoves* moves_ = nullptr;         // the plan's moves for the folder in hand
  const std::u16string* planned_to_ = nullptr;  // the planned new name of the file in hand
  const std::uint64_t lost_at_start_;
  bool lost_told_ = false;
  int moved_ = 0;
  FileNameList file_list_;
  FilePaths paths_;
};

}  // namespace

namespace {

void RunAllFolders(Run& run, RunHost& host) {
  host.AddLog(u"작업시작");
  // After the line above: a stop handled in that line's pump is discarded.
  host.ClearStopRequest();
  try {
    run.AllFolders();
  } catch (...) {
    ResetProgressBars(host);
    throw;
  }
  ResetProgressBars(host);
}

}  // namespace

void RunFolders(RunDirection direction, RunHost& host, RunLogs logs, platform::FileSystem& disk) {
  // Made first, so that a start line that cannot be recorded counts as lost.
  Run run(direction, host, logs, disk);
  RunAllFolders(run, host);
}

void RunPlannedMoves(const std::vector<FolderMoves>& plan, RunHost& host, RunLogs logs,
                     platform::FileSystem& disk) {
  Run run(RunDirection::kRestore, host, logs, disk, &plan);
  RunAllFolders(run, host);
}

int RunFolderFiles(RunDirection direction, RunHost& host, RunLogs logs,
                   const std::u16string& PathName, const FileNameList& FileList) {
  platform::FileSystem& disk = platform::RealFileSystem();
  Run run(direction, host, logs, disk);
  const std::unique_ptr<platform::RunFolder> folder = disk.OpenFolder(PathName);
  return run.Files(folder.get(), PathName, FileList);
}

}  // namespace morwick
