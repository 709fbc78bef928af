/*
 * Turns what a run reports into printed lines, error lines, progress counts and a tally. Each host
 * keeps its tally, line buffer and gathered folder to itself without locking, and passes on to
 * CliRunShare whatever several workers touch. There one mutex covers both the writing and the
 * progress line, while the counts are atomics raised without waiting. CliRunInput hands the
 * share's stop request to the run, so a signal or a lost record met by one host reaches every run
 * given that share.
 */
#include "cli/cli_host.h"

#include "platform/text.h"

namespace morwick::cli {
namespace {

// How often a worker may take the lock to ask the progress line to redraw
// (which redraws only a few times a second itself).
constexpr ProgressMeter::Clock::rep kTickEvery =
    std::chrono::duration_cast<ProgressMeter::Clock::duration>(std::chrono::milliseconds(50))
        .count();

}  // namespace

void RunOutcome::Add(const RunOutcome& other) {
  // A count added to RunTally needs its line here too, or the merged outcome leaves it out.
  tally.moved += other.tally.moved;
  tally.move_failed += other.tally.move_failed;
  tally.skipped += other.tally.skipped;
  tally.raised += other.tally.raised;
  tally.logged_inexactly += other.tally.logged_inexactly;
  tally.folders_failed += other.tally.folders_failed;
  stopped = stopped || other.stopped;
  // The record already held wins, so the order of the Add calls decides which host's record is
  // named.
  if (!lost_record) lost_record = other.lost_record;
}

// The flag is true only with a progress meter present, which is why the print methods use
// `progress_` on the flag alone, without a null test.
CliRunShare::CliRunShare(LineOutput* out, ProgressMeter* progress, bool progress_shares_out)
    : out_(out),
      progress_(progress),
      progress_shares_out_(progress != nullptr && progress_shares_out) {}

void CliRunShare::PrintLines(std::string_view lines) {
  if (out_ == nullptr || lines.empty()) return;
  const std::lock_guard<std::mutex> hold(lock_);
  if (progress_shares_out_) progress_->Erase();
  out_->WriteLines(lines);
  if (progress_shares_out_) progress_->Redraw();
}

// Erase, lines and redraw happen under one hold of the lock, so no other worker's output can land
// inside the folder's lines.
void CliRunShare::PrintBlock(const FolderBlock& block) {
  if (out_ == nullptr || block.empty()) return;
  const std::lock_guard<std::mutex> hold(lock_);
  if (progress_shares_out_) progress_->Erase();
  out_->WriteLines(block);
  if (progress_shares_out_) progress_->Redraw();
}

// Speaks even when the share is quiet, and erases whenever there is a meter, whether or not that
// shares a terminal with the activity lines.
void CliRunShare::Complain(const std::string& line) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (progress_ != nullptr) progress_->Erase();
  WriteAll(kStderr, "morwick-cli: " + line + "\n");
  if (progress_ != nullptr) progress_->Redraw();
}

// Asked after every file by every worker: the clock and one atomic decide,
// and the lock is taken only a few times a second.
void CliRunShare::Tick() {
  // Before the run has set its bars nothing is drawn, and no turn is used up.
  if (progress_ == nullptr || folders_total_.load(std::memory_order_relaxed) == 0) return;
  const ProgressMeter::Clock::rep now = ProgressMeter::Clock::now().time_since_epoch().count();
  ProgressMeter::Clock::rep due = next_tick_.load(std::memory_order_relaxed);
  // The exchange lets one worker through per turn. If two read a due time of 1000 ms at 1003, the
  // first sets it to 1053; the other's exchange fails and it returns without waiting for the lock.
  if (now < due || !next_tick_.compare_exchange_strong(due, now + kTickEvery)) return;
  ProgressState state;
  state.folders_begun = folders_begun_.load(std::memory_order_relaxed);
  state.folders_total = folders_total_.load(std::memory_order_relaxed);
  state.files_handled = files_handled_.load(std::memory_order_relaxed);
  const std::lock_guard<std::mutex> hold(lock_);
  progress_->Tick(state);
}

RunInput CliRunInput(RunDirection direction, const TargetFolderList& folders, CliRunShare& share,
                     const std::vector<FolderMoves>* plan) {
  // The input refers to the caller's folders, stop request and plan, so these must outlive it.
  return RunInput{.direction = direction,
                  .folders = folders,
                  .stop = share.stop(),
                  .sender_name = TMorwickCli().ClassName(),
                  .plan = plan,
                  .records_unread_folders = true};
}

CliHost::CliHost(CliRunShare& share, bool gather_folders)
    : share_(share), gather_folders_(gather_folders) {}

void CliHost::SetProgressPosition(RunProgressBar bar, int position) {
  // The position itself is not used, since each host counts its own: two workers both at position
  // 1 make two folders begun. Position 0 adds nothing.
  if (bar == RunProgressBar::kPath && position > 0) share_.FolderBegun();
}

void CliHost::SetProgressMax(RunProgressBar bar, int maximum) {
  if (bar == RunProgressBar::kPath) share_.SetFoldersTotal(maximum);
}

// The labels' texts are already in the activity lines; the tool shows them
// nowhere else.
void CliHost::SetLabelText(RunLabel, const std::u16string&) {}

// Called for every file: the line is gathered, or converted into a buffer
// kept from line to line, which only grows.
void CliHost::AddLog(const std::u16string& line) {
  if (share_.quiet()) return;
  if (gather_folders_) {
    gathered_.Add(line);
    return;
  }
  // Sized for the worst case before converting, plus one byte for the line end, so even an empty
  // line has room for its "\n".
  const std::size_t room = line.size() * platform::kMaxEncodedBytesPerUnit + 1;
  if (line_bytes_.size() < room) line_bytes_.resize(room);
  std::size_t end = platform::PutNative(line, line_bytes_.data());
  line_bytes_[end++] = '\n';
  // Only the first `end` bytes are this line; bytes of a longer earlier line may remain after
  // them.
  share_.PrintLines(std::string_view(line_bytes_.data(), end));
}

// On a host that prints line by line the block is empty, and this prints nothing.
void CliHost::FolderDone() {
  share_.PrintBlock(gathered_);
  gathered_.Clear();
}

void CliHost::PumpEvents() {
  if (StopSignalled()) share_.stop().Request();
  share_.Tick();
}

Msg MoveFailureReason(platform::MoveError error) {
  using platform::MoveError;
  switch (error) {
    case MoveError::kTargetExists:
      return Msg::kReasonTaken;
    case MoveError::kNameTooLong:
      return Msg::kReasonTooLong;
    case MoveError::kInUse:
      return Msg::kReasonInUse;
    case MoveError::kDenied:
      return Msg::kReasonDenied;
    case MoveError::kNoSpace:
      return Msg::kReasonNoSpace;
    case MoveError::kSourceMissing:
      return Msg::kReasonGone;
    case MoveError::kFolderNotOpen:
      return Msg::kReasonFolderGone;
    case MoveError::kInvalidName:
      return Msg::kReasonInvalidName;
    // There is no default label, so a compiler can warn when a new error has no case; a value
    // without one still gets the general reason.
    case MoveError::kNone:
    case MoveError::kOther:
      break;
  }
  return Msg::kReasonOther;
}

void CliHost::FileHandled(FileOutcome outcome, const std::u16string& old_path,
                          const std::u16string& new_path, platform::MoveError error) {
  share_.FileHandled();
  if (outcome == FileOutcome::kMoveFailed) {
    share_.Complain(Text(failed_move_line_, {OneLine(old_path), Text(MoveFailureReason(error))}));
  }
  // A file counts once even if both paths are inexact, and a failed move counts as well. Under
  // code page 1252, "d/보고서.hwp" adds one.
  if (!platform::LogEncodingHolds(old_path) || !platform::LogEncodingHolds(new_path)) {
    ++tally_.logged_inexactly;
  }
  switch (outcome) {
    case FileOutcome::kMoved:
      ++tally_.moved;
      break;
    case FileOutcome::kMoveFailed:
      ++tally_.move_failed;
      break;
    case FileOutcome::kSkipped:
      ++tally_.skipped;
      break;
    case FileOutcome::kRaised:
      ++tally_.raised;
      break;
  }
}

void CliHost::FolderTroubled(FolderTrouble trouble, const std::u16string& path) {
  // Counted before the return below, so troubles that print nothing here still reach the tally.
  ++tally_.folders_failed;
  if (trouble != FolderTrouble::kNotRead) return;  // its FAIL line says it
  share_.Complain(Text(Msg::kFolderNotAllHandled, {OneLine(path)}));
}

bool CliHost::RecordLost(const std::u16string& record) {
  lost_record_ = record;
  share_.stop().Request();
  return false;
}

}  // namespace morwick::cli
