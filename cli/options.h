// The command line of morwick-cli:
//   morwick-cli transform|restore [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
//                                 [-j|--jobs N] [--folder-identity number|path] FOLDER...
//   morwick-cli survey [--json | --list KIND] FOLDER...
//   morwick-cli undo [-y] [-n] [--log-dir DIR] [-q] [-j N] (--last | --log PROCESSING_LOG...)
//                    FOLDER...
//   morwick-cli --help | --version
// Options may stand before, between or after the folders; "--" ends them, so
// that a folder whose name begins with "-" can be named. Short options may
// be grouped ("-yq"); "--log-dir=DIR" is accepted too. Arguments are kept as
// the bytes the shell passed. Pure; no output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transform/run_engine.h"

namespace morwick::cli {

struct CliOptions {
  enum class Action { kRun, kUndo, kHelp, kVersion };
  Action action = Action::kRun;
  RunDirection direction = RunDirection::kTransform;
  bool yes = false;
  bool dry_run = false;
  bool quiet = false;
  // Folders handled at once, each by one worker (1: one after the other).
  int jobs = 1;
  // How a run tells a listed folder from another put at its path.
  FolderIdentity folder_identity = FolderIdentity::kNumber;
  std::optional<std::string> log_dir;
  std::vector<std::string> folders;
  // survey (cli/survey.h): a report of what the runs would do, instead of a
  // run; --list's KIND is one of the survey's kind names.
  bool survey = false;
  bool survey_json = false;
  std::optional<std::string> survey_list;
  // undo: the last run of the day logs, or the processing-result logs named
  // by --log (in the order given); `folders` are the folders it may act in.
  bool last = false;
  std::vector<std::string> undo_logs;
};

struct ParseResult {
  std::optional<CliOptions> options;  // set on success
  std::string error;                  // set otherwise: what is wrong, one line
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The most workers --jobs takes.
inline constexpr int kMaxJobs = 256;

// The text of --help.
std::string UsageText();

}  // namespace morwick::cli
