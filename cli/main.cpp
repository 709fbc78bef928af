// morwick-cli: the transform and restore runs without a window. The folders
// named on the command line enter one folder list as the window's folder
// button enters a picked folder; then the window's run engine goes over it,
// with the same outcomes, activity lines and records in the same two day
// logs. See UsageText for the command line and the exit statuses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/console.h"
#include "cli/dry_run_host.h"
#include "cli/exit_status.h"
#include "cli/folder_args.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/survey.h"
#include "log/default_log_folder.h"
#include "log/format.h"
#include "log/log_file.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/would_move.h"
#include "transform/folder_list.h"
#include "transform/last_run.h"
#include "transform/run_engine.h"
#include "transform/survey.h"
#include "transform/undo_plan.h"
#include "transform/undo_scope.h"

namespace morwick::cli {
namespace {

using Clock = std::chrono::steady_clock;

void Complain(const std::string& message) { WriteAll(kStderr, "morwick-cli: " + message + "\n"); }

int UsageError(const std::string& message) {
  Complain(message);
  WriteAll(kStderr, Text(Msg::kTryHelp) + "\n");
  return kExitUsage;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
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

Confirmation Confirm(const std::u16string& question) {
  WriteAll(kStderr, platform::ToNative(question) + " [y/N] ");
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

// The day logs' folder: --log-dir's, or the default (log/default_log_folder.h).
LogFolderChoice ChosenLogFolder(const CliOptions& options) {
  if (!options.log_dir) return DefaultLogFolder();
  return {platform::WithTrailingDelimiter(platform::FromNative(*options.log_dir)), false};
}

TLogFile::Environment LogEnvironment(const LogFolderChoice& choice) {
  TLogFile::Environment environment;
  environment.log_folder = choice.folder;
  return environment;
}

TLogFile::Environment LogEnvironment(const CliOptions& options) {
  return LogEnvironment(ChosenLogFolder(options));
}

// A folder's path, or a file's in it, as shown: the log folder beside a
// program whose name has no "." comes with a doubled delimiter
// (.../bin//LogFiles/), shown once.
// The first two characters are left alone (a UNC or \\?\ path).
std::string ShownFolder(const std::u16string& folder) {
  std::u16string shown = folder.substr(0, 2);
  for (std::size_t i = shown.size(); i < folder.size(); ++i) {
    if (folder[i] == platform::kPathDelimiter && shown.back() == platform::kPathDelimiter) continue;
    shown.push_back(folder[i]);
  }
  return platform::ToNative(shown);
}

// `log_folder`: where the run wrote its records, "" for a dry run.
void PrintSummary(const std::string& text, double seconds, const std::u16string& log_folder) {
  char time_text[64];
  std::snprintf(time_text, sizeof time_text, "%.2f", seconds);
  std::string line = "morwick-cli: " + text + Text(Msg::kSummarySeconds, {time_text});
  if (!log_folder.empty()) line += Text(Msg::kSummaryLogFolder, {ShownFolder(log_folder)});
  WriteAll(kStderr, line + "\n");
}

// The day logs a run wrote, which an undo of it will need.
void PrintLogNames(RunLogs logs) {
  Complain(Text(Msg::kSummaryLogs,
                {ShownFolder(logs.general.FileName()), ShownFolder(logs.processing.FileName())}));
}

// The summary's counts, as the tally gives them.
std::string Counts(const RunTally& tally, bool dry_run) {
  const long long failed = tally.move_failed + tally.raised + tally.folders_failed;
  std::string text =
      Text(dry_run ? Msg::kSummaryDryRun : Msg::kSummaryMoved,
           {std::to_string(tally.moved), std::to_string(failed), std::to_string(tally.skipped)});
  if (tally.logged_inexactly > 0) {
    text += Text(Msg::kSummaryInexact, {std::to_string(tally.logged_inexactly)});
  }
  return text;
}

// `refused`: records an undo could not undo, which count as failures.
int ExitStatus(const RunOutcome& outcome, bool escaped, int refused) {
  const RunTally& tally = outcome.tally;
  if (outcome.lost_record) return kExitFailures;
  if (outcome.stopped) return kExitStopped;
  if (escaped || tally.move_failed > 0 || tally.raised > 0 || tally.folders_failed > 0 ||
      refused > 0) {
    return kExitFailures;
  }
  return kExitDone;
}

// What the tool runs over the folder list: a transform or restore run, or
// an undo's plan of moves with the number of records it refused.
struct RunWork {
  const TargetFolderList& folders;
  const std::vector<FolderMoves>* undo_plan = nullptr;  // null: a transform or restore run
  int refused = 0;
  long long files_expected = 0;  // the files the run goes through, as surveyed; 0: not known
};

// The heaps of the C library the workers of a run share.
constexpr int kWorkerHeaps = 4;
// The most folders the survey before a run reads at once.
constexpr int kMostSurveyWorkers = 8;

// The run engine over `disk`, with `host`'s lines and progress; the summary
// and the exit status.
int RunEngine(const CliOptions& options, const RunWork& work, RunLogs logs,
              platform::FileSystem& disk, Clock::time_point start) {
  LineOutput out(kStdout, IsTerminal(kStdout));
  std::optional<ProgressMeter> progress;
  if (IsTerminal(kStderr)) progress.emplace(kStderr, start);
  if (progress) progress->ExpectFiles(work.files_expected);

  CliRunShare share(options.quiet ? nullptr : &out, progress ? &*progress : nullptr,
                    IsTerminal(kStdout));
  const RunDirection direction =
      work.undo_plan != nullptr ? RunDirection::kRestore : options.direction;
  RunInput input = CliRunInput(direction, work.folders, share, work.undo_plan);
  input.folder_identity = options.folder_identity;
  // With --jobs, a host per worker, each folder's lines printed together;
  // the calling thread's host then shows only the start and the stop.
  const int jobs = std::min(options.jobs, std::max(work.folders.Count(), 1));
  const std::unique_ptr<CliHost> main_host =
      MakeRunHost(options.dry_run && jobs <= 1, share);
  CliHost& host = *main_host;
  std::vector<std::unique_ptr<CliHost>> worker_hosts;
  std::vector<RunObserver*> workers;
  // A worker allocates little per file (its folder's names, its lines):
  // a few heaps serve all of them without waiting, where one each would
  // keep each worker's freed memory apart (2.5 MB more with 32 workers).
  if (jobs > 1) platform::ShareHeapsAmongThreads(kWorkerHeaps);
  for (int i = 0; jobs > 1 && i < jobs; ++i) {
    worker_hosts.push_back(MakeRunHost(options.dry_run, share, true));
    workers.push_back(worker_hosts.back().get());
  }
  bool escaped = false;
  try {
    RunFoldersSideBySide(input, host, workers, logs, disk);
  } catch (const Exception& error) {
    escaped = true;
    out.Flush();
    Complain(platform::ToNative(error.Message()));
  }
  for (const auto& worker : worker_hosts) FinishLines(*worker);
  FinishLines(host);
  out.Flush();
  if (progress) progress->Erase();

  RunOutcome outcome = host.Outcome();
  for (const auto& worker : worker_hosts) outcome.Add(worker->Outcome());
  if (outcome.lost_record) {
    Complain(Text(Msg::kLostRecord, {platform::ToNative(*outcome.lost_record)}));
  }
  std::string counts = Counts(outcome.tally, options.dry_run);
  if (work.refused > 0) counts += Text(Msg::kSummaryNotUndone, {std::to_string(work.refused)});
  PrintSummary(counts + (outcome.stopped ? Text(Msg::kSummaryStopped) : ""), SecondsSince(start),
               options.dry_run ? u"" : logs.general.GetLogPath());
  if (!options.dry_run) PrintLogNames(logs);
  return ExitStatus(outcome, escaped, work.refused);
}

// The dry run is the run itself over a file system that only answers, with
// logs that take no record.
int RunDryRun(const CliOptions& options, const RunWork& work, Clock::time_point start) {
  TLogFile general(lgNone, u"", LogEnvironment(options));
  TLogFile processing(lgNone, u"", LogEnvironment(options));
  const std::unique_ptr<platform::FileSystem> disk =
      platform::NewWouldMoveFileSystem(platform::RealFileSystem());
  return RunEngine(options, work, RunLogs{general, processing}, *disk, start);
}

// Refuses (and says why) when either day log cannot be opened: the
// processing log is the only record of what was renamed, the one an
// operator undoes a run by, so without it nothing is renamed.
bool LogsOpen(RunLogs logs) {
  TLogFile* const log = DayLogNotOpen(logs);
  if (log == nullptr) return true;
  Complain(Text(Msg::kLogsNotWritable, {platform::ToNative(log->GetLogPath())}));
  // The folder is there and so is today's file: on Windows most likely
  // another run of today holds it open, which lets no other writer in.
  if (platform::FileExists(log->FileName())) {
    Complain(Text(Msg::kTodaysLogHeld, {platform::ToNative(log->FileName())}));
  }
  return false;
}

int RunForReal(const CliOptions& options, const RunWork& work) {
  const Clock::time_point start = Clock::now();
  const LogFolderChoice folder = ChosenLogFolder(options);
  // A folder of the user's own state is made for the user alone; a failure
  // here is the day logs' refusal below.
  if (folder.folder && folder.make_private) platform::ForcePrivateFolders(*folder.folder);
  const DayLogs logs = OpenDayLogs(LogEnvironment(folder));
  if (!LogsOpen(logs.Logs())) return kExitUsage;
  return RunEngine(options, work, logs.Logs(), platform::RealFileSystem(), start);
}

// The dry run, or the question and the run.
int AskAndRun(const CliOptions& options, const RunWork& work, const std::u16string& question,
              Clock::time_point start) {
  if (options.dry_run) return RunDryRun(options, work, start);
  if (!options.yes) {
    if (!IsTerminal(kStdin)) {
      return UsageError(Text(Msg::kStdinNotTerminal));
    }
    switch (Confirm(question)) {
      case Confirmation::kYes:
        break;
      case Confirmation::kNo:
        Complain(Text(Msg::kNothingRenamed));
        return kExitFailures;
      case Confirmation::kStopped:
        Complain(Text(Msg::kStoppedNothingRenamed));
        return kExitStopped;
    }
  }
  return RunForReal(options, work);
}

// The survey's counts for the run's direction, on standard error before
// the question (or the start): what it will rename and what will fail.
// The number of files the run will go through; nothing when a stop signal
// ended the survey.
std::optional<long long> SurveyBeforeRun(RunDirection direction, const TargetFolderList& folders,
                                         FolderIdentity identity, int jobs) {
  SurveyHooks hooks;
  hooks.stop = [] { return StopSignalled(); };
  hooks.folder_identity = identity;
  // The run's workers read the folders side by side, and so does its
  // survey, on the heaps they will share (what the survey frees is then
  // theirs to reuse). A survey worker holds a folder's names and predicted
  // moves, about 250 KB for 1,000 files, several times what a run's worker
  // holds: with more than kMostSurveyWorkers the survey, not the run, would
  // set the tool's peak of memory.
  if (jobs > 1) platform::ShareHeapsAmongThreads(kWorkerHeaps);
  const SurveyReport report = SurveyFoldersSideBySide(folders, platform::RealFileSystem(), hooks,
                                                      std::min(jobs, kMostSurveyWorkers));
  if (report.stopped) return std::nullopt;
  std::string text = BeforeRunText(report, direction);
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines += "morwick-cli: " + text.substr(at, end - at + 1);
    at = end + 1;
  }
  WriteAll(kStderr, lines);
  return report.Files();
}

// ---------------------------------------------------------------------------
// undo

std::string Native(const std::u16string& text) { return platform::ToNative(text); }

void ReportRefused(const std::vector<RefusedRecord>& refused) {
  for (const RefusedRecord& record : refused) {
    Complain(Text(Msg::kNotUndoneRecord, {Native(record.source), std::to_string(record.line),
                                          record.reason, OneLine(record.text)}));
  }
}

// The day logs' folder the undo writes to, and --last reads.
std::u16string LogFolder(const CliOptions& options) {
  return TLogFile(lgNone, u"", LogEnvironment(options)).GetLogPath();
}

std::string StampText(const LastRun& run) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", run.start.hour, run.start.minute,
                run.start.second);
  return Native(run.date) + " " + text;
}

// Says which run --last found, and where its planned moves lie, before the
// question.
void DescribeLastRun(const LastRun& run, const UndoPlan& plan) {
  std::string text =
      "morwick-cli: " + Text(Msg::kLastRunDescribed,
                             {StampText(run), std::to_string(run.pid), std::to_string(run.moves),
                              std::to_string(plan.folders.size())});
  for (std::size_t i = 0; i < plan.folders.size() && i < 5; ++i) {
    text += "\n  " + OneLine(plan.folders[i].path);
  }
  if (plan.folders.size() > 5) text += "\n  ...";
  WriteAll(kStderr, text + "\n");
}

// Whether two spellings of a log's path name one file: compared as full
// paths (letter case ignored on Windows, as the system does).
std::u16string LogPathKey(const std::string& arg) {
  std::u16string full =
      platform::FullFolderPath(platform::FromNative(arg), platform::CurrentFolder());
#ifdef _WIN32
  full = FoldLetterCase(full);
#endif
  return full;
}

// The processing logs --log names, each once however often it is named.
std::vector<std::u16string> NamedLogs(const CliOptions& options) {
  std::vector<std::u16string> paths;
  std::vector<std::u16string> keys;
  for (const std::string& arg : options.undo_logs) {
    const std::u16string key = LogPathKey(arg);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    paths.push_back(platform::FromNative(arg));
  }
  return paths;
}

// Says why each log that is no processing-result log, or cannot be read,
// is refused; false when any is.
bool AllProcessingLogs(const UndoPlan& plan) {
  for (const SourceCheck& source : plan.sources) {
    switch (source.verdict) {
      case SourceVerdict::kProcessingLog:
        break;
      case SourceVerdict::kNotProcessingLog:
        Complain(Text(Msg::kNotProcessingLog, {OneLine(source.name), source.reason}));
        break;
      case SourceVerdict::kUnreadable:
        Complain(Text(Msg::kCannotReadProcessingLog, {OneLine(source.name)}));
        break;
    }
  }
  return plan.AllProcessingLogs();
}

// The plan for the logs the command line names, or for the last run.
// Nothing, with the reason said, when a log cannot be read.
std::optional<UndoPlan> ReadUndoPlan(const CliOptions& options) {
  if (options.last) {
    const std::u16string folder = LogFolder(options);
    LastRunSearch search = FindLastRun(folder);
    if (!search.unclear.empty()) {
      Complain(Text(Msg::kLastRunUnclear, {Native(folder), search.unclear}));
      return std::nullopt;
    }
    if (!search.run) {
      Complain(Text(Msg::kNoRunRecorded, {Native(folder)}));
      return std::nullopt;
    }
    UndoPlan plan = PlanUndoSlices(search.run->slices);
    if (!AllProcessingLogs(plan)) return std::nullopt;
    DescribeLastRun(*search.run, plan);
    return plan;
  }
  UndoPlan plan = PlanUndoFiles(NamedLogs(options));
  if (!AllProcessingLogs(plan)) return std::nullopt;
  return plan;
}

std::u16string UndoQuestion(int folder_count, int move_count) {
  return FormatText(u"총 %d 개의 폴더내 %d 개 파일의 이름을 되돌리시겠습니까?",
                    {folder_count, move_count});
}

// The planned folders that lie in the named folders, each with the
// identity its run enters it by; the moves of every other folder are
// reported as not undone, with the reason, and counted in `refused`.
void ConfineToNamedFolders(UndoPlan& plan, const UndoScope& scope, TargetFolderList& folders,
                           std::vector<FolderMoves>& moves, int& refused) {
  for (PlannedFolder& folder : plan.folders) {
    const ScopedFolder scoped = scope.Judge(folder.path);
    if (scoped.verdict == ScopeVerdict::kInside) {
      folders.Append(scoped.path, scoped.id);
      moves.push_back(std::move(folder.moves));
      continue;
    }
    const int count = static_cast<int>(folder.moves.size());
    Complain(Text(Msg::kNotUndoneMoves,
                  {Text(count == 1 ? Msg::kMove : Msg::kMoves, {std::to_string(count)}),
                   OneLine(folder.path), ScopeVerdictText(scoped.verdict)}));
    refused += count;
  }
}

int Undo(const CliOptions& options, Clock::time_point start) {
  const FolderArgs checked = CheckFolderArgs(options.folders);
  if (!checked.errors.empty()) {
    for (const std::string& error : checked.errors) Complain(error);
    Complain(Text(Msg::kNothingRenamed));
    return kExitUsage;
  }
  std::optional<UndoPlan> plan = ReadUndoPlan(options);
  if (!plan) {
    Complain(Text(Msg::kNothingRenamed));
    return kExitUsage;
  }
  ReportRefused(plan->refused);
  int refused = static_cast<int>(plan->refused.size());
  TargetFolderList folders;
  std::vector<FolderMoves> moves;
  ConfineToNamedFolders(*plan, UndoScope(checked.paths), folders, moves, refused);
  int move_count = 0;
  for (const FolderMoves& folder : moves) move_count += static_cast<int>(folder.size());
  if (move_count == 0) {
    Complain(Text(Msg::kNothingToUndo));
    return refused > 0 ? kExitFailures : kExitDone;
  }
  const RunWork work{folders, &moves, refused};
  return AskAndRun(options, work, UndoQuestion(folders.Count(), move_count), start);
}

int Main(const std::vector<std::string>& args) {
  // Before any file is opened, so that no day log can become standard
  // output or error when the tool is started with them closed.
  if (!platform::FillClosedStandardDescriptors()) {
    Complain(Text(Msg::kNullDevice));
    return kExitUsage;
  }
  SetLanguage(ChooseLanguage(SystemLanguageSources()));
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
  if (options.action == CliOptions::Action::kUndo) return Undo(options, start);
  FolderArgs checked = CheckFolderArgs(options.folders);
  if (!checked.errors.empty()) {
    for (const std::string& error : checked.errors) Complain(error);
    Complain(Text(Msg::kNothingRenamed));
    return kExitUsage;
  }
  TargetFolderList folders;
  ListFolderTrees(checked.paths, folders);
  if (StopSignalled()) {
    Complain(Text(Msg::kStoppedNothingRenamed));
    return kExitStopped;
  }
  const std::optional<long long> files =
      SurveyBeforeRun(options.direction, folders, options.folder_identity, options.jobs);
  if (!files) {
    Complain(Text(Msg::kStoppedNothingRenamed));
    return kExitStopped;
  }
  RunWork work{folders};
  work.files_expected = *files;
  return AskAndRun(options, work, ConfirmationQuestion(options.direction, folders.Count()), start);
}

}  // namespace
}  // namespace morwick::cli

int main(int argc, char** argv) {
  return morwick::cli::Main(morwick::cli::CommandLineArgs(argc, argv));
}
