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
#include "cli/folder_args.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/survey.h"
#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/would_move.h"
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

// The summary's counts, as the tally gives them.
std::string Counts(const RunTally& tally, bool dry_run) {
  const long long failed = tally.move_failed + tally.raised + tally.folders_failed;
  std::string text = dry_run ? "dry run: would move " : "moved ";
  text += std::to_string(tally.moved) + (dry_run ? ", would fail " : ", failed ") +
          std::to_string(failed) + ", skipped " + std::to_string(tally.skipped);
  if (tally.logged_inexactly > 0) {
    text += ", logged inexactly " + std::to_string(tally.logged_inexactly);
  }
  return text;
}

int ExitStatus(const CliHost& host, bool stopped, bool escaped) {
  const RunTally& tally = host.tally();
  if (host.lost_record()) return kExitFailures;
  if (stopped) return kExitStopped;
  if (escaped || tally.move_failed > 0 || tally.raised > 0 || tally.folders_failed > 0) {
    return kExitFailures;
  }
  return kExitDone;
}

// The run engine over `disk`, with `host`'s lines and progress; the summary
// and the exit status.
int RunEngine(const CliOptions& options, const TargetFolderList& folders, RunLogs logs,
              platform::FileSystem& disk, Clock::time_point start) {
  LineOutput out(kStdout, IsTerminal(kStdout));
  std::optional<ProgressMeter> progress;
  if (IsTerminal(kStderr)) progress.emplace(kStderr, start);

  CliHost host(folders, logs.general, options.quiet ? nullptr : &out,
               progress ? &*progress : nullptr, IsTerminal(kStdout));
  bool escaped = false;
  try {
    RunFolders(options.direction, host, logs, disk);
  } catch (const Exception& error) {
    escaped = true;
    out.Flush();
    Complain(platform::ToNative(error.Message()));
  }
  out.Flush();
  if (progress) progress->Erase();

  const bool stopped = host.StopRequested();
  if (host.lost_record()) {
    Complain("a log record could not be written, so the run stopped after the file in hand: " +
             platform::ToNative(*host.lost_record()));
  }
  PrintSummary(Counts(host.tally(), options.dry_run) + (stopped ? ", stopped" : ""),
               SecondsSince(start));
  return ExitStatus(host, stopped, escaped);
}

// The dry run is the run itself over a file system that only answers, with
// logs that take no record.
int RunDryRun(const CliOptions& options, const TargetFolderList& folders, Clock::time_point start) {
  TLogFile general(lgNone, u"", LogEnvironment(options));
  TLogFile processing(lgNone, u"", LogEnvironment(options));
  const std::unique_ptr<platform::FileSystem> disk =
      platform::NewWouldMoveFileSystem(platform::RealFileSystem());
  return RunEngine(options, folders, RunLogs{general, processing}, *disk, start);
}

// Refuses (and says why) when either day log cannot be opened: the
// processing log is the only record of what was renamed, the one an
// operator undoes a run by, so without it nothing is renamed.
bool LogsOpen(TLogFile& general, TLogFile& processing) {
  for (TLogFile* log : {&processing, &general}) {
    if (log->EnsureOpen()) continue;
    Complain("cannot write the log files in " + platform::ToNative(log->GetLogPath()) +
             "; nothing renamed");
    // The folder is there and so is today's file: on Windows most likely
    // another run of today holds it open, which lets no other writer in.
    if (platform::FileExists(log->FileName())) {
      Complain("today's log " + platform::ToNative(log->FileName()) + kHeldLogText);
    }
    return false;
  }
  return true;
}

int RunForReal(const CliOptions& options, const TargetFolderList& folders) {
  const Clock::time_point start = Clock::now();
  TLogFile general(lgInfomation, u"", LogEnvironment(options));
  TLogFile processing(lgInfomation, u"", LogEnvironment(options));
  processing.ChangeSuffix(u"처리결과");
  if (!LogsOpen(general, processing)) return kExitUsage;
  return RunEngine(options, folders, RunLogs{general, processing}, platform::RealFileSystem(),
                   start);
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
  if (options.survey) return RunSurvey(options);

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
