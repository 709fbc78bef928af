// morwick-cli: the transform and restore runs without a window. The folders
// named on the command line enter one folder list as the window's folder
// button enters a picked folder; then the window's run engine goes over it,
// with the same outcomes, activity lines and records in the same two day
// logs. See UsageText for the command line and the exit statuses.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/console.h"
#include "cli/dry_run.h"
#include "cli/folder_args.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "transform/folder_list.h"
#include "transform/run_engine.h"

namespace morwick::cli {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr const char* kHeldLogText =
    " is open in another program (another Morwick or morwick-cli run?) or cannot be written";
#else
constexpr const char* kHeldLogText = " cannot be written";
#endif

void Complain(const std::string& message) { WriteAll(kStderr, "morwick-cli: " + message + "\n"); }

int UsageError(const std::string& message) {
  Complain(message);
  WriteAll(kStderr, "Try 'morwick-cli --help'.\n");
  return kExitUsage;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::u16string Question(RunDirection direction, int folder_count) {
  const char16_t* format = direction == RunDirection::kTransform
                               ? u"총 %d 개의 폴더내 모든 파일의 확장자를 변형하시겠습니까?"
                               : u"총 %d 개의 폴더내 모든 파일의 확장자를 복원하시겠습니까?";
  return FormatText(format, {folder_count});
}

bool IsYes(const std::string& answer) {
  std::string word;
  for (char c : answer) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return word == "y" || word == "yes";
}

enum class Confirmation { kYes, kNo, kStopped };

Confirmation Confirm(RunDirection direction, int folder_count) {
  WriteAll(kStderr, platform::ToNative(Question(direction, folder_count)) + " [y/N] ");
  std::string answer;
  switch (ReadAnswerLine(answer)) {
    case AnswerStatus::kInterrupted:
      WriteAll(kStderr, "\n");
      return Confirmation::kStopped;
    case AnswerStatus::kEndOfInput:
      WriteAll(kStderr, "\n");
      return Confirmation::kNo;
    case AnswerStatus::kLine:
      break;
  }
  return IsYes(answer) ? Confirmation::kYes : Confirmation::kNo;
}

TLogFile::Environment LogEnvironment(const CliOptions& options) {
  TLogFile::Environment environment;
  if (options.log_dir) {
    environment.log_folder =
        platform::WithTrailingDelimiter(platform::FromNative(*options.log_dir));
  }
  return environment;
}

void PrintSummary(const std::string& text, double seconds) {
  char time_text[64];
  std::snprintf(time_text, sizeof time_text, ", %.2f s\n", seconds);
  WriteAll(kStderr, "morwick-cli: " + text + time_text);
}

int RunDryRun(const CliOptions& options, const TargetFolderList& folders, Clock::time_point start) {
  LineOutput out(kStdout, IsTerminal(kStdout));
  bool stopped = false;
  DryRunTally tally = DryRun(options.direction, folders, options.quiet ? nullptr : &out, stopped);
  out.Flush();
  PrintSummary("dry run: would move " + std::to_string(tally.would_move) + ", would fail " +
                   std::to_string(tally.would_fail) + ", skipped " + std::to_string(tally.skipped) +
                   (stopped ? ", stopped" : ""),
               SecondsSince(start));
  if (stopped) return kExitStopped;
  return tally.would_fail > 0 ? kExitFailures : kExitDone;
}

int RunForReal(const CliOptions& options, const TargetFolderList& folders) {
  const Clock::time_point start = Clock::now();
  TLogFile general(lgInfomation, u"", LogEnvironment(options));
  TLogFile processing(lgInfomation, u"", LogEnvironment(options));
  processing.ChangeSuffix(u"처리결과");
  // The processing log is the only record of what was renamed, the one an
  // operator undoes a run by: without it, nothing is renamed.
  if (!processing.IsOpen()) {
    Complain("cannot write the log files in " + platform::ToNative(processing.GetLogPath()) +
             "; nothing renamed");
    // The folder is there and so is today's file: on Windows most likely
    // another run of today holds it open, which lets no other writer in.
    if (platform::FileExists(processing.FileName())) {
      Complain("today's log " + platform::ToNative(processing.FileName()) + kHeldLogText);
    }
    return kExitUsage;
  }

  LineOutput out(kStdout, IsTerminal(kStdout));
  std::optional<ProgressMeter> progress;
  if (IsTerminal(kStderr)) progress.emplace(kStderr, start);

  CliHost host(folders, general, options.quiet ? nullptr : &out, progress ? &*progress : nullptr,
               IsTerminal(kStdout));
  bool escaped = false;
  try {
    RunFolders(options.direction, host, RunLogs{general, processing});
  } catch (const Exception& error) {
    escaped = true;
    out.Flush();
    Complain(platform::ToNative(error.Message()));
  }
  out.Flush();
  if (progress) progress->Erase();

  const RunTally& tally = host.tally();
  const bool stopped = host.StopRequested();
  std::string summary = "moved " + std::to_string(tally.moved) + ", failed " +
                        std::to_string(tally.move_failed + tally.raised) + ", skipped " +
                        std::to_string(tally.skipped);
  if (tally.logged_inexactly > 0) {
    summary += ", logged inexactly " + std::to_string(tally.logged_inexactly);
  }
  if (stopped) summary += ", stopped";
  PrintSummary(summary, SecondsSince(start));
  if (stopped) return kExitStopped;
  if (escaped || tally.move_failed > 0 || tally.raised > 0) return kExitFailures;
  return kExitDone;
}

int Main(const std::vector<std::string>& args) {
  // Before any file is opened, so that no day log can become standard
  // output or error when the tool is started with them closed.
  if (!platform::FillClosedStandardDescriptors()) {
    Complain("cannot open the null device onto a closed standard descriptor; nothing renamed");
    return kExitUsage;
  }
  const Clock::time_point start = Clock::now();
  ParseResult parsed = ParseCommandLine(args);
  if (!parsed.options) return UsageError(parsed.error);
  const CliOptions& options = *parsed.options;
  if (options.action == CliOptions::Action::kHelp) {
    WriteAll(kStdout, UsageText());
    return kExitDone;
  }
  if (options.action == CliOptions::Action::kVersion) {
    WriteAll(kStdout, "morwick-cli " MORWICK_VERSION "\n");
    return kExitDone;
  }

  InstallStopSignals();
  FolderArgs checked = CheckFolderArgs(options.folders);
  if (!checked.errors.empty()) {
    for (const std::string& error : checked.errors) Complain(error);
    Complain("nothing renamed");
    return kExitUsage;
  }
  // A stop signal ends the walk at once; on a terminal the walk shows how
  // many folders it has found, should it take a while.
  TargetFolderList folders;
  {
    std::optional<ProgressMeter> listing;
    if (IsTerminal(kStderr)) listing.emplace(kStderr, Clock::now());
    ListingWatch watch(listing ? &*listing : nullptr);
    for (const std::u16string& path : checked.paths) AddFolderTree(folders, path, &watch);
    if (listing) listing->Erase();
  }
  if (StopSignalled()) {
    Complain("stopped; nothing renamed");
    return kExitStopped;
  }

  if (options.dry_run) return RunDryRun(options, folders, start);
  if (!options.yes) {
    if (!IsTerminal(kStdin)) {
      return UsageError("standard input is not a terminal: give --yes to run without asking");
    }
    switch (Confirm(options.direction, folders.Count())) {
      case Confirmation::kYes:
        break;
      case Confirmation::kNo:
        Complain("nothing renamed");
        return kExitFailures;
      case Confirmation::kStopped:
        Complain("stopped; nothing renamed");
        return kExitStopped;
    }
  }
  return RunForReal(options, folders);
}

}  // namespace
}  // namespace morwick::cli

int main(int argc, char** argv) {
  return morwick::cli::Main(morwick::cli::CommandLineArgs(argc, argv));
}
