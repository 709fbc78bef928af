#include "cli/cli_host.h"

#include "platform/text.h"

namespace morwick::cli {

CliHost::CliHost(const TargetFolderList& folders, TLogFile& general, LineOutput* out,
                 ProgressMeter* progress, bool progress_shares_out)
    : folders_(folders),
      general_(general),
      out_(out),
      progress_(progress),
      progress_shares_out_(progress != nullptr && progress_shares_out),
      sender_name_(sender_.ClassName()) {}

int CliHost::FolderCount() { return folders_.Count(); }

std::u16string CliHost::FolderAt(int index) { return folders_.At(index); }

std::optional<platform::FolderId> CliHost::FolderIdAt(int index) { return folders_.IdAt(index); }

CliHost::Bar& CliHost::BarOf(RunProgressBar bar) {
  return bars_[bar == RunProgressBar::kPath ? 0 : 1];
}

int CliHost::ProgressPosition(RunProgressBar bar) { return BarOf(bar).position; }

void CliHost::SetProgressPosition(RunProgressBar bar, int position) {
  BarOf(bar).position = position;
}

void CliHost::SetProgressMax(RunProgressBar bar, int maximum) { BarOf(bar).maximum = maximum; }

// The labels' texts are already in the activity lines; the tool shows them
// nowhere else.
void CliHost::SetLabelText(RunLabel, const std::u16string&) {}

// Called for every file: the record goes under the sender's class name taken
// once, and the line is converted into a buffer kept from line to line, which
// only grows.
void CliHost::AddLog(const std::u16string& line) {
  general_.Write(sender_name_, line, lgInfomation);
  if (out_ != nullptr) {
    if (progress_shares_out_) progress_->Erase();
    const std::size_t room = line.size() * platform::kMaxEncodedBytesPerUnit;
    if (line_bytes_.size() < room) line_bytes_.resize(room);
    out_->WriteLine(
        std::string_view(line_bytes_.data(), platform::PutNative(line, line_bytes_.data())));
    if (progress_shares_out_) progress_->Redraw();
  }
  PumpEvents();
}

void CliHost::PumpEvents() {
  if (StopSignalled()) stop_flag_ = true;
  if (progress_ != nullptr) {
    const Bar& path = bars_[0];
    ProgressState state;
    state.folders_begun = path.position;
    state.folders_total = path.maximum;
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
  if (trouble != FolderTrouble::kNotRead) return;  // its line and record are written
  Complain("cannot read the folder " + platform::ToNative(path) + "; its files were not all handled");
  general_.Write(sender_, u"[%s]처리중에러  %s", {path, u"cannot read the folder"}, lgError);
}

void CliHost::RecordLost(const std::u16string& record) { lost_record_ = record; }

}  // namespace morwick::cli
