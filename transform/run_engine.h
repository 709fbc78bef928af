// The run engine: the transform run and the restore run are one folder loop
// and one file loop with the direction as their parameter. The engine reaches
// its front end (the window, the command-line tool, a test) only through
// RunHost.
//
// Single-threaded: every call happens on the caller's thread, and the host's
// PumpEvents is where the front end's own events (a stop click) run.
#pragma once

#include <string>
#include <vector>

#include "transform/folder_scan.h"

namespace morwick {

class TLogFile;
class TObject;

enum class RunDirection { kTransform, kRestore };
enum class RunProgressBar { kPath, kFile };  // pgbPath, pgbFile
enum class RunLabel { kPath, kFileName };    // LPath, LFileName
enum class FileOutcome { kMoved, kMoveFailed, kSkipped, kRaised };

class RunHost {
 public:
  virtual ~RunHost() = default;
  // The folder list, read entry by entry as the run gets to it.
  virtual int FolderCount() = 0;
  // Throws morwick::Exception for a position outside 0..FolderCount()-1.
  virtual std::u16string FolderAt(int index) = 0;
  virtual int ProgressPosition(RunProgressBar bar) = 0;
  virtual void SetProgressPosition(RunProgressBar bar, int position) = 0;
  virtual void SetProgressMax(RunProgressBar bar, int maximum) = 0;
  virtual void SetLabelText(RunLabel label, const std::u16string& text) = 0;
  // One activity line: written to the general log, shown, then a pump.
  virtual void AddLog(const std::u16string& line) = 0;
  // Handles every front-end event already waiting, then returns.
  virtual void PumpEvents() = 0;
  virtual bool StopRequested() = 0;
  virtual void ClearStopRequest() = 0;
  // The sender named in a per-file exception record (the window: "TForm1").
  virtual const TObject& Sender() = 0;
  // Told after each file's handling; the window ignores it, the
  // command-line tool counts outcomes.
  virtual void FileHandled(FileOutcome, const std::u16string& old_path,
                           const std::u16string& new_path) {
    (void)old_path;
    (void)new_path;
  }
};

struct RunLogs {
  TLogFile& general;     // GvLogFileObj
  TLogFile& processing;  // GvLogProcObj
};

// StartWork / StartRestoreWork: "작업시작", clears the stop request, then each
// listed folder's files. An exception outside a file's own guard (an entry
// read past the end of a list that shrank) leaves this function, after the
// progress bars are reset.
void RunFolders(RunDirection direction, RunHost& host, RunLogs logs);

// ChangeFileExt / RestroeFileExt: one folder's files; `PathName` ends with the
// path delimiter. Returns the number of files moved.
int RunFolderFiles(RunDirection direction, RunHost& host, RunLogs logs,
                   const std::u16string& PathName, const FileNameList& FileList);

}  // namespace morwick
