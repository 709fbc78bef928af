// CliHost: the run engine's observer in the command-line tool, and
// CliRunInput what the tool gives a run. The folder bar feeds the progress
// line, and the file bar and the labels are shown nowhere (the activity
// lines name every folder and file); AddLog prints the line on standard
// output; a pump takes in a stop signal as the run's stop request, exactly
// as the window's stop button makes it.
//
// Each failed move is said on standard error with its reason ("not moved:
// PATH: REASON"); the activity line and the record are the run's.
//
// A record that cannot be written stops the run as a stop signal does
// (after the file in hand); lost_record() then names it. A folder that could
// not be read is said on standard error, and the run records it in the
// general log.
//
// A stop signal is never discarded: the run clears the stop request when it
// begins, but the next pump makes it again, so a signal that arrives while
// the first line is added still stops the run after its first file.
//
// Every host of one run shares a CliRunShare: the output, the progress line
// and the counts it shows. With --jobs each worker has a host of its own,
// on its own thread; such a host gathers a folder's lines and prints them
// together when the folder is done, so that two folders' lines never mix.
// A host itself is used by one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/folder_block.h"
#include "cli/messages.h"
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

// What a run came to, as its hosts saw it.
struct RunOutcome {
  RunTally tally;
  bool stopped = false;
  std::optional<std::u16string> lost_record;  // the first lost record that stopped it
  // Adds what another host of the same run saw.
  void Add(const RunOutcome& other);
};

// What the hosts of one run share; thread-safe.
class CliRunShare {
 public:
  // `out` gets the activity lines (nullptr: quiet); `progress` draws the
  // progress line (nullptr: none); `progress_shares_out` says that both go
  // to the same terminal, where each line is written above the progress
  // line. Both must outlive the share.
  CliRunShare(LineOutput* out, ProgressMeter* progress, bool progress_shares_out);

  bool quiet() const { return out_ == nullptr; }
  // Prints whole lines, each ended by "\n", together.
  void PrintLines(std::string_view lines);
  // Prints a folder's lines together.
  void PrintBlock(const FolderBlock& block);
  // Writes `line` on standard error, above the progress line.
  void Complain(const std::string& line);
  // Redraws the progress line when it is due.
  void Tick();

  // The stop request of the run the share serves.
  RunStopRequest& stop() { return stop_; }

  void SetFoldersTotal(int total) { folders_total_.store(total); }
  void FolderBegun() { folders_begun_.fetch_add(1, std::memory_order_relaxed); }
  void FileHandled() { files_handled_.fetch_add(1, std::memory_order_relaxed); }

 private:
  LineOutput* const out_;
  ProgressMeter* const progress_;
  const bool progress_shares_out_;
  std::mutex lock_;
  RunStopRequest stop_;
  std::atomic<int> folders_begun_{0};
  std::atomic<int> folders_total_{0};
  std::atomic<long long> files_handled_{0};
  std::atomic<ProgressMeter::Clock::rep> next_tick_{0};
};

// The reason a failed move is said with.
Msg MoveFailureReason(platform::MoveError error);

// What the tool gives a run over `folders`: a transform or restore by
// `direction`, or with `plan` an undo; the share's stop request; unread
// folders recorded.
RunInput CliRunInput(RunDirection direction, const TargetFolderList& folders, CliRunShare& share,
                     const std::vector<FolderMoves>* plan = nullptr);

class CliHost : public RunObserver {
 public:
  // `share` must outlive the host. `gather_folders`: print each folder's
  // lines together when it is done (a worker's host) rather than each line
  // as it comes.
  explicit CliHost(CliRunShare& share, bool gather_folders = false);

  void SetProgressPosition(RunProgressBar bar, int position) override;
  void SetProgressMax(RunProgressBar bar, int maximum) override;
  void SetLabelText(RunLabel label, const std::u16string& text) override;
  void AddLog(const std::u16string& line) override;
  void PumpEvents() override;
  void FileHandled(FileOutcome outcome, const std::u16string& old_path,
                   const std::u16string& new_path, platform::MoveError error) override;
  void FolderTroubled(FolderTrouble trouble, const std::u16string& path) override;
  bool RecordLost(const std::u16string& record) override;
  void FolderDone() override;

  const RunTally& tally() const { return tally_; }
  // The tally, whether a stop was asked, and the lost record.
  RunOutcome Outcome() const { return RunOutcome{tally_, share_.stop().Requested(), lost_record_}; }
  // The record whose loss stopped the run; nothing when none was lost.
  const std::optional<std::u16string>& lost_record() const { return lost_record_; }

 protected:
  // The line a failed move is said by (a dry run says it would fail).
  Msg failed_move_line_ = Msg::kMoveFailedLine;

 private:
  CliRunShare& share_;
  const bool gather_folders_;
  // Room for the line being printed, which only grows.
  std::string line_bytes_;
  // The folder's lines not printed yet, when the host gathers them.
  FolderBlock gathered_;
  std::optional<std::u16string> lost_record_;
  RunTally tally_;
};

}  // namespace morwick::cli
