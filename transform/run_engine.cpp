// The moves of one folder go through one FolderHandle, so that a move looks
// up the two names alone; the full paths, which the records and lines show,
// are built once per file into buffers the folder's loop keeps.
#include "transform/run_engine.h"

#include <exception>

#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/folder_handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/name_scheme.h"

namespace morwick {

namespace {

constexpr std::u16string_view kStopLine = u"작업중지!!!";
// Recorded for a file whose handling raised something that is neither the
// core's exception nor a standard one, and so carries no message.
constexpr std::u16string_view kUnknownExceptionMessage = u"Unknown exception";

// The records' function names and formats, made once rather than for every
// file.
const std::u16string kMovedName = u"SUCC";
const std::u16string kMoveFailedName = u"FAIL";
const std::u16string kSkippedName = u"SIIP";
const std::u16string kMovedFormat = u"[%s] >> [%s]";
const std::u16string kFileExceptionFormat = u"[%s]처리중에러  %s";

// What one file's handling builds, kept from file to file by the folder's
// loop. `new_path` stays empty unless the file took part.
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

std::u16string CountLine(RunDirection direction, int moved) {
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

// The decision for one file and its records, in the order each outcome
// gives them. `moved` is raised only after a moved file's record and line.
FileOutcome HandleFile(RunDirection direction, RunHost& host, RunLogs logs,
                       const std::u16string& PathName, platform::FolderHandle& folder,
                       const std::u16string& OrgFileName, FilePaths& paths, int& moved) {
  const std::u16string& old_path = paths.old_path;
  if (!TakesPart(direction, OrgFileName)) {
    paths.line.assign(old_path).append(u" - SKIP");
    host.AddLog(paths.line);
    logs.processing.Write(kSkippedName, old_path, lgInfomation);
    return FileOutcome::kSkipped;
  }
  const std::u16string NewFileName = NewFileNameFor(direction, OrgFileName, logs);
  paths.new_path.assign(PathName).append(NewFileName);
  if (folder.MoveNoReplace(OrgFileName, NewFileName) == platform::MoveError::kNone) {
    paths.moved_args.clear();
    paths.moved_args.push_back(FormatArg::Borrowed(old_path));
    paths.moved_args.push_back(FormatArg::Borrowed(paths.new_path));
    logs.processing.Write(kMovedName, kMovedFormat, paths.moved_args, lgInfomation);
    host.AddLog(old_path);
    ++moved;
    return FileOutcome::kMoved;
  }
  logs.processing.Write(kMoveFailedName, old_path, lgInfomation);
  paths.line.assign(old_path).append(u" - FAIL");
  host.AddLog(paths.line);
  return FileOutcome::kMoveFailed;
}

void RecordFileException(RunHost& host, RunLogs logs, const std::u16string& OrgFileName,
                         const std::u16string& message) {
  logs.general.Write(host.Sender(), kFileExceptionFormat, {OrgFileName, message}, lgError);
}

// One file under its own guard: whatever it raises is recorded in the
// general log and the run goes on with the next file.
void HandleFileGuarded(RunDirection direction, RunHost& host, RunLogs logs,
                       const std::u16string& PathName, platform::FolderHandle& folder,
                       const std::u16string& OrgFileName, FilePaths& paths, int& moved) {
  paths.old_path.assign(PathName).append(OrgFileName);
  paths.new_path.clear();
  FileOutcome outcome = FileOutcome::kRaised;
  try {
    outcome = HandleFile(direction, host, logs, PathName, folder, OrgFileName, paths, moved);
  } catch (const Exception& error) {
    RecordFileException(host, logs, OrgFileName, error.Message());
  } catch (const std::exception& error) {
    RecordFileException(host, logs, OrgFileName, platform::FromUtf8(error.what()));
  } catch (...) {
    RecordFileException(host, logs, OrgFileName, std::u16string(kUnknownExceptionMessage));
  }
  host.FileHandled(outcome, paths.old_path, paths.new_path);
}

// One listed folder: its scan, and its files when it has any.
void RunFolder(RunDirection direction, RunHost& host, RunLogs logs, int PathIndex,
               FileNameList& file_list) {
  RaiseProgress(host, RunProgressBar::kPath);
  const std::u16string SelPath = platform::WithTrailingDelimiter(host.FolderAt(PathIndex));
  int Cnt = GetFileList(SelPath, u"*.*", file_list);
  if (Cnt > 0) {
    host.AddLog(SelPath);
    Cnt = RunFolderFiles(direction, host, logs, SelPath, file_list);
    host.AddLog(CountLine(direction, Cnt));
  }
}

void RunAllFolders(RunDirection direction, RunHost& host, RunLogs logs, FileNameList& file_list) {
  ResetProgressBars(host);
  host.SetProgressMax(RunProgressBar::kPath, host.FolderCount());
  host.SetProgressMax(RunProgressBar::kFile, 0);
  const int folder_count = host.FolderCount();
  for (int PathIndex = 0; PathIndex < folder_count; ++PathIndex) {
    RunFolder(direction, host, logs, PathIndex, file_list);
    host.PumpEvents();
    if (host.StopRequested()) {
      host.AddLog(std::u16string(kStopLine));
      break;
    }
  }
}

}  // namespace

void RunFolders(RunDirection direction, RunHost& host, RunLogs logs) {
  host.AddLog(u"작업시작");
  // After the line above: a stop handled in that line's pump is discarded.
  host.ClearStopRequest();
  // Owned by the run; released when this function is left, however it is.
  FileNameList file_list;
  try {
    RunAllFolders(direction, host, logs, file_list);
  } catch (...) {
    ResetProgressBars(host);
    throw;
  }
  ResetProgressBars(host);
}

int RunFolderFiles(RunDirection direction, RunHost& host, RunLogs logs,
                   const std::u16string& PathName, const FileNameList& FileList) {
  host.PumpEvents();
  int moved = 0;
  host.SetProgressPosition(RunProgressBar::kFile, 0);
  host.SetProgressMax(RunProgressBar::kFile, static_cast<int>(FileList.size()));
  host.SetLabelText(RunLabel::kPath, PathName);
  // A folder that cannot be opened fails every move of its files, each with
  // its record and line, as the moves with full paths would.
  platform::FolderHandle folder(PathName);
  FilePaths paths;
  for (const std::u16string& OrgFileName : FileList) {
    RaiseProgress(host, RunProgressBar::kFile);
    host.SetLabelText(RunLabel::kFileName, OrgFileName);
    host.PumpEvents();
    HandleFileGuarded(direction, host, logs, PathName, folder, OrgFileName, paths, moved);
    if (host.StopRequested()) {
      host.AddLog(std::u16string(kStopLine));
      break;
    }
  }
  host.SetProgressPosition(RunProgressBar::kFile, 0);
  return moved;
}

}  // namespace morwick
