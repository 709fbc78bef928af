#include "cli/dry_run_host.h"

#include "platform/path.h"

namespace morwick::cli {

void DryRunHost::AddLog(const std::u16string& line) {
  PrintHeld();
  held_ = line;
  holding_ = true;
}

// A moved file's line is its old path, alone.
void DryRunHost::FileHandled(FileOutcome outcome, const std::u16string& old_path,
                             const std::u16string& new_path, platform::MoveError error) {
  if (holding_ && outcome == FileOutcome::kMoved && held_ == old_path) {
    held_.append(u" -> ").append(new_path, platform::FileNameStart(new_path));
  }
  PrintHeld();
  CliHost::FileHandled(outcome, old_path, new_path, error);
}

void DryRunHost::FolderDone() {
  PrintHeld();
  CliHost::FolderDone();
}

void DryRunHost::Finish() { PrintHeld(); }

void DryRunHost::PrintHeld() {
  if (!holding_) return;
  holding_ = false;
  CliHost::AddLog(held_);
}

std::unique_ptr<CliHost> MakeRunHost(bool dry_run, CliRunShare& share, bool gather_folders) {
  if (dry_run) return std::make_unique<DryRunHost>(share, gather_folders);
  return std::make_unique<CliHost>(share, gather_folders);
}

void FinishLines(CliHost& host) {
  if (auto* const dry = dynamic_cast<DryRunHost*>(&host)) dry->Finish();
}

}  // namespace morwick::cli
