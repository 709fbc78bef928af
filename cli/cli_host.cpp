#include "cli/cli_host.h"

#include "platform/text.h"

namespace morwick::cli {

CliHost::CliHost(const TargetFolderList& folders, LineOutput* out, ProgressMeter* progress,
                 bool progress_shares_out)
    : folders_(folders),
      out_(out),
      progress_(progress),
      progress_shares_out_(progress != nullptr && progress_shares_out) {}

int CliHost::FolderCount() { return folders_.Count(); }

std::u16string CliHost::FolderAt(int index) { return folders_.At(index); }

std::optional<platform::FolderId> CliHost::FolderIdAt(int index) { return folders_.IdAt(index); }

void CliHost::SetProgressPosition(RunProgressBar bar, int position) {
  if (bar == RunProgressBar::kPath) folders_begun_ = position;
}

void CliHost::SetProgressMax(RunProgressBar bar, int maximum) {
  if (bar == RunProgressBar::kPath) folders_total_ = maximum;
}

// The labels' texts are already in the activity lines; the tool shows them
// nowhere else.
void CliHost::SetLabelText(RunLabel, const std::u16string&) {}

// Called for every file: the line is converted into a buffer kept from line
// to line, which only grows.
void CliHost::AddLog(const std::u16string& line) {
  if (out_ == nullptr) return;
  if (progress_shares_out_) progress_->Erase();
  const std::size_t room = line.size() * platform::kMaxEncodedBytesPerUnit;
  if (line_bytes_.size() < room) line_bytes_.resize(room);
  out_->WriteLine(
      std::string_view(line_bytes_.data(), platform::PutNative(line, line_bytes_.data())));
  if (progress_shares_out_) progress_->Redraw();
}

void CliHost::PumpEvents() {
  if (StopSignalled()) stop_flag_ = true;
  if (progress_ != nullptr) {
    ProgressState state;
    state.folders_begun = folders_begun_;
    state.folders_total = folders_total_;
    state.files_handled = tally_.moved + tally_.move_failed + tally_.skipped + tally_.raised;
    progress_->Tick(state);
  }
}

bool CliHost::StopRequested() { return stop_flag_ || lost_record_.has_value(); }

void CliHost::ClearStopRequest() { stop_flag_ = false; }

const TObject& CliHost::Sender() { return sender_; }

void CliHost::FileHandled(FileOutcome outcome, const std::u16string& old_path,
                          const std::u16string& new_path) {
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

void CliHost::Complain(const std::string& line) {
  if (progress_ != nullptr) progress_->Erase();
  WriteAll(kStderr, "morwick-cli: " + line + "\n");
  if (progress_ != nullptr) progress_->Redraw();
}

void CliHost::FolderTroubled(FolderTrouble trouble, const std::u16string& path) {
  ++tally_.folders_failed;
  if (trouble != FolderTrouble::kNotRead) return;  // its FAIL line says it
  Complain("cannot read the folder " + platform::ToNative(path) + "; its files were not all handled");
}

bool CliHost::RecordsUnreadFolders() { return true; }

bool CliHost::RecordLost(const std::u16string& record) {
  lost_record_ = record;
  return false;
}

}  // namespace morwick::cli
