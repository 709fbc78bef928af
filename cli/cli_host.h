// CliHost: the run engine's front end in the command-line tool. The folder
// list is the one built from the command line; the folder bar feeds the
// progress line, and the file bar and the labels are shown nowhere (the
// activity lines name every folder and file); AddLog prints the line on
// standard output; a pump takes in a stop signal, and StopRequested answers
// what the last pump saw, exactly as the window's stop flag does.
//
// A record that cannot be written stops the run as a stop signal does
// (after the file in hand); lost_record() then names it. A folder that could
// not be read is said on standard error, and the run records it in the
// general log.
//
// A stop signal is never discarded: the run clears the stop request when it
// begins, but the next pump raises it again, so a signal that arrives while
// the first line is added still stops the run after its first file.
//
// Not thread-safe; everything runs on the one thread that calls RunFolders.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/progress.h"
#include "log/log_file.h"
#include "transform/folder_list.h"
#include "transform/run_engine.h"

namespace morwick::cli {

// The sender of the tool's records in the general log.
class TMorwickCli : public TObject {
 public:
  std::u16string ClassName() const override { return u"TMorwickCli"; }
};

struct RunTally {
  long long moved = 0;
  long long move_failed = 0;
  long long skipped = 0;
  long long raised = 0;
  // Files whose old or new path the log encoding cannot hold exactly (see
  // platform::LogEncodingHolds): their records show it as the conversion
  // gives it. Never on POSIX for names read from disk.
  long long logged_inexactly = 0;
  // Listed folders not gone through whole: not read (in whole or in part),
  // not the folder listed, or moved away during their run.
  long long folders_failed = 0;
};

class CliHost : public RunHost {
 public:
  // `out` gets the activity lines (nullptr: quiet); `progress` draws the
  // progress line (nullptr: none); `progress_shares_out` says that both go
  // to the same terminal, where each line is written above the progress
  // line. All must outlive the host.
  CliHost(const TargetFolderList& folders, LineOutput* out, ProgressMeter* progress,
          bool progress_shares_out);

  int FolderCount() override;
  std::u16string FolderAt(int index) override;
  std::optional<platform::FolderId> FolderIdAt(int index) override;
  void SetProgressPosition(RunProgressBar bar, int position) override;
  void SetProgressMax(RunProgressBar bar, int maximum) override;
  void SetLabelText(RunLabel label, const std::u16string& text) override;
  void AddLog(const std::u16string& line) override;
  void PumpEvents() override;
  bool StopRequested() override;
  void ClearStopRequest() override;
  const TObject& Sender() override;
  void FileHandled(FileOutcome outcome, const std::u16string& old_path,
                   const std::u16string& new_path) override;
  void FolderTroubled(FolderTrouble trouble, const std::u16string& path) override;
  bool RecordsUnreadFolders() override;
  bool RecordLost(const std::u16string& record) override;

  const RunTally& tally() const { return tally_; }
  // The record whose loss stopped the run; nothing when none was lost.
  const std::optional<std::u16string>& lost_record() const { return lost_record_; }

 private:
  // Writes `line` on standard error, above the progress line.
  void Complain(const std::string& line);

  const TargetFolderList& folders_;
  LineOutput* out_;
  ProgressMeter* progress_;
  bool progress_shares_out_;
  TMorwickCli sender_;
  std::string line_bytes_;  // room for the activity line being printed
  int folders_begun_ = 0;   // the folder bar
  int folders_total_ = 0;
  bool stop_flag_ = false;
  std::optional<std::u16string> lost_record_;
  RunTally tally_;
};

}  // namespace morwick::cli
