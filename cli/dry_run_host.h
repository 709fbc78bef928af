// The dry run's host: CliHost, but each file the run would rename is shown
// with its new name beside it ("<old path> -> <new name>"), so that the
// dry run says what the run would do where the run's own line says only
// which file it did. Every other line is the run's own.
//
// A line is held until the run says what became of its file (or the next
// line comes, or the folder or the run ends), then printed.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_host.h"

namespace morwick::cli {

class DryRunHost final : public CliHost {
 public:
  explicit DryRunHost(CliRunShare& share, bool gather_folders = false)
      : CliHost(share, gather_folders) {
    failed_move_line_ = Msg::kMoveWouldFailLine;
  }

  void AddLog(const std::u16string& line) override;
  void FileHandled(FileOutcome outcome, const std::u16string& old_path,
                   const std::u16string& new_path, platform::MoveError error) override;
  void FolderDone() override;
  // Prints the line held, if any: the run has ended.
  void Finish();

 private:
  void PrintHeld();

  std::u16string held_;
  bool holding_ = false;
};

// A host for a run: a DryRunHost for a dry run, otherwise a CliHost.
std::unique_ptr<CliHost> MakeRunHost(bool dry_run, CliRunShare& share,
                                     bool gather_folders = false);
// What a host holds printed, once its run has ended.
void FinishLines(CliHost& host);

}  // namespace morwick::cli
