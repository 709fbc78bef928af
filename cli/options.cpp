#include "cli/options.h"

#include "cli/survey.h"

namespace morwick::cli {
namespace {

ParseResult Fail(std::string error) { return ParseResult{std::nullopt, std::move(error)}; }

// Applies one short option letter; false for an unknown one.
bool ApplyShortFlag(char letter, CliOptions& options) {
  switch (letter) {
    case 'y':
      options.yes = true;
      return true;
    case 'n':
      options.dry_run = true;
      return true;
    case 'q':
      options.quiet = true;
      return true;
    default:
      return false;
  }
}

// "/?" too on Windows, where a command-line tool is asked for its help so.
bool IsHelpOption(const std::string& arg) {
#ifdef _WIN32
  if (arg == "/?") return true;
#endif
  return arg == "--help" || arg == "-h";
}

bool ApplyLongFlag(const std::string& arg, CliOptions& options) {
  if (arg == "--yes") return ApplyShortFlag('y', options);
  if (arg == "--dry-run") return ApplyShortFlag('n', options);
  if (arg == "--quiet") return ApplyShortFlag('q', options);
  return false;
}

// A --jobs count: decimal digits only, 1 to kMaxJobs.
bool ParseJobs(const std::string& text, int& jobs) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

std::string JobsError(const std::string& text) {
  return "--jobs takes a number of folders from 1 to " + std::to_string(kMaxJobs) + ", not '" +
         text + "'";
}

// A --folder-identity choice: "number" or "path".
bool ParseFolderIdentity(const std::string& text, FolderIdentity& identity) {
  if (text == "number") {
    identity = FolderIdentity::kNumber;
  } else if (text == "path") {
    identity = FolderIdentity::kPath;
  } else {
    return false;
  }
  return true;
}

std::string FolderIdentityError(const std::string& text) {
  return "--folder-identity takes number or path, not '" + text + "'";
}

// What is wrong with the survey's options, or with a run given them; empty
// when nothing is.
std::string SurveyOptionsError(const CliOptions& options) {
  if (!options.survey) {
    return options.survey_json || options.survey_list ? "--json and --list are options of survey"
                                                      : "";
  }
  if (options.yes || options.dry_run || options.quiet || options.log_dir || options.jobs != 1 ||
      options.folder_identity != FolderIdentity::kNumber) {
    return "survey takes only --json and --list (it renames nothing and writes no log)";
  }
  if (options.survey_json && options.survey_list) return "--json and --list exclude each other";
  if (options.survey_list && !SurveyKindNamed(*options.survey_list)) {
    return "unknown KIND '" + *options.survey_list + "' (expected one of " + SurveyKindNames() +
           ")";
  }
  return "";
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  if (args.empty()) return Fail("no command given");
  const std::string& command = args[0];
  if (IsHelpOption(command)) {
    options.action = CliOptions::Action::kHelp;
    return ParseResult{options, ""};
  }
  if (command == "--version" || command == "-V") {
    options.action = CliOptions::Action::kVersion;
    return ParseResult{options, ""};
  }
  if (command == "transform") {
    options.direction = RunDirection::kTransform;
  } else if (command == "restore") {
    options.direction = RunDirection::kRestore;
  } else if (command == "survey") {
    options.survey = true;
  } else if (command == "undo") {
    options.action = CliOptions::Action::kUndo;
  } else {
    return Fail("unknown command '" + command + "' (expected transform, restore, undo or survey)");
  }
  const bool undo = options.action == CliOptions::Action::kUndo;

  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended && IsHelpOption(arg)) {
      options.action = CliOptions::Action::kHelp;
      return ParseResult{options, ""};
    } else if (options_ended || arg.size() < 2 || arg[0] != '-') {
      options.folders.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--log-dir") {
      if (i + 1 >= args.size()) return Fail("--log-dir needs a folder");
      options.log_dir = args[++i];
    } else if (arg.rfind("--log-dir=", 0) == 0) {
      options.log_dir = arg.substr(10);
    } else if (arg == "--jobs" || arg == "-j") {
      if (i + 1 >= args.size()) return Fail(arg + " needs a number of folders");
      if (!ParseJobs(args[++i], options.jobs)) return Fail(JobsError(args[i]));
    } else if (arg.rfind("--jobs=", 0) == 0) {
      if (!ParseJobs(arg.substr(7), options.jobs)) return Fail(JobsError(arg.substr(7)));
    } else if (arg.rfind("-j", 0) == 0) {
      if (!ParseJobs(arg.substr(2), options.jobs)) return Fail(JobsError(arg.substr(2)));
    } else if (arg == "--folder-identity") {
      if (i + 1 >= args.size()) return Fail("--folder-identity needs number or path");
      if (!ParseFolderIdentity(args[++i], options.folder_identity)) {
        return Fail(FolderIdentityError(args[i]));
      }
    } else if (arg.rfind("--folder-identity=", 0) == 0) {
      if (!ParseFolderIdentity(arg.substr(18), options.folder_identity)) {
        return Fail(FolderIdentityError(arg.substr(18)));
      }
    } else if (arg == "--list") {
      if (i + 1 >= args.size()) return Fail("--list needs a KIND");
      options.survey_list = args[++i];
    } else if (arg.rfind("--list=", 0) == 0) {
      options.survey_list = arg.substr(7);
    } else if (arg == "--json") {
      options.survey_json = true;
    } else if (undo && arg == "--last") {
      options.last = true;
    } else if (undo && arg == "--log") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail("--log needs a PROCESSING_LOG");
      options.undo_logs.push_back(args[++i]);
    } else if (undo && arg.rfind("--log=", 0) == 0) {
      if (arg.size() == 6) return Fail("--log needs a PROCESSING_LOG");
      options.undo_logs.push_back(arg.substr(6));
    } else if (arg[1] == '-') {
      if (!ApplyLongFlag(arg, options)) return Fail("unknown option '" + arg + "'");
    } else {
      for (std::size_t k = 1; k < arg.size(); ++k) {
        if (!ApplyShortFlag(arg[k], options)) {
          return Fail("unknown option '-" + std::string(1, arg[k]) + "'");
        }
      }
    }
  }
  if (options.log_dir && options.log_dir->empty()) return Fail("--log-dir needs a folder");
  if (const std::string error = SurveyOptionsError(options); !error.empty()) return Fail(error);
  if (undo) {
    if (options.last && !options.undo_logs.empty()) {
      return Fail("give either --last or --log PROCESSING_LOG, not both");
    }
    if (!options.last && options.undo_logs.empty()) {
      return Fail("no --log PROCESSING_LOG given (or --last)");
    }
    if (options.folders.empty()) {
      return Fail("no FOLDER given: undo acts only inside the folders named");
    }
    return ParseResult{options, ""};
  }
  if (options.folders.empty()) return Fail("no FOLDER given");
  return ParseResult{options, ""};
}

namespace {

// The parts of the help that differ by platform: how a run is stopped, and
// what the logs' encoding may lose.
#ifdef _WIN32
constexpr const char* kStopText =
    "Ctrl-C, Ctrl-Break or closing the console window stops the run after the\n"
    "file in hand.\n";
constexpr const char* kLogEncodingText =
    "\n"
    "The logs are written in the system's ANSI code page. A file name with a\n"
    "character the code page lacks is logged with \"?\" in its place, never a\n"
    "look-alike (\"e\" for \"\u00e9\"), which would name another file; the\n"
    "summary then says how many files were \"logged inexactly\", and undo\n"
    "leaves their records alone.\n";
constexpr const char* kLogFolderText =
    "Without --log-dir the logs go to morwick-cli\\LogFiles beside the program.\n"
    "The summary line names the folder the run wrote to; undo --last reads the\n"
    "same folder.\n";
#else
constexpr const char* kStopText =
    "Ctrl-C (SIGINT) or SIGTERM stops the run after the file in hand.\n";
constexpr const char* kLogEncodingText = "";
// log/default_log_folder.h
constexpr const char* kLogFolderText =
    "Without --log-dir the logs go to LogFiles beside the program when its\n"
    "folder can be written (a build tree, a copy of one's own). An installed\n"
    "morwick-cli writes them into $XDG_STATE_HOME/morwick/LogFiles instead\n"
    "(~/.local/state/morwick/LogFiles when XDG_STATE_HOME is unset or not an\n"
    "absolute path; made for the user alone), and run as root into\n"
    "/var/log/morwick. The summary line names the folder the run wrote to;\n"
    "undo --last reads the same folder.\n";
#endif

#ifdef _WIN32
#define MORWICK_EXAMPLE_FOLDER "D:\\store"
// Where TLogFile puts the day logs by default: a folder named for the
// program, then LogFiles, beside the executable on Windows; LogFiles
// beside it on POSIX, where the program's name has no extension.
#define MORWICK_DEFAULT_LOG_FOLDER "morwick-cli\\LogFiles"
#define MORWICK_HELP_ALIAS " (or /?)"
#define MORWICK_DELIMITER "\\"
#else
#define MORWICK_EXAMPLE_FOLDER "/srv/attach"
#define MORWICK_DEFAULT_LOG_FOLDER "LogFiles"
#define MORWICK_HELP_ALIAS ""
#define MORWICK_DELIMITER "/"
#endif
// The survey's paragraph, the last of the help.
constexpr const char* kSurveyText = R"(
survey walks the FOLDERs as a run does, and renames nothing, writes no log
and asks nothing. It reads the folders only, and sorts every plain file by
what the runs would do with it:
  transform       a transform renames it and a restore gives its name back
  lossy           a transform renames it but a restore gives another name
                  (a.b^c becomes a^b^ccv++, restored as a^b.c)
  transformed     in the server's form already; a restore gives the name
                  back (report^docxcv++ becomes report.docx)
  foreign         a restore renames it, though no transform made it
                  (note^cv++.txt would become note..txt)
  untouched       neither run renames it (README, photo.cv++)
and counts hidden-files and hidden-folders (not looked at) and unreadable
folders. It prints each KIND's count and first 5 full paths, then a total.
      --list KIND    print every full path of KIND, one per line, nothing
                     else (a name holding a line break spans two lines)
      --json         print one JSON object instead:
  "folders" (listed), "folders_read" (read whole), "files" (plain files
  counted), "stopped", "kinds": for each KIND {"count", "first": [the first
  5 names]}, foreign with "transform_renames" too (how many of them a
  transform would rename), and "unreadable_folders": [{"path", "reason"}].
  A name is {"path": "..."}; a path that is no valid Unicode (a POSIX name
  that is not UTF-8) has U+FFFD for each unit it cannot hold and
  "path_hex": its bytes as stored, in hex (Windows: UTF-16LE).
Example, before a restore: morwick-cli survey --list foreign )" MORWICK_EXAMPLE_FOLDER R"(
Exit status of survey: 0 every folder read; 1 a folder could not be read
(named on standard error); 2 usage or folder error; 130 stopped.
)";

}  // namespace

std::string UsageText() {
  return R"(Usage:
  morwick-cli transform [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] FOLDER...
  morwick-cli restore   [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] FOLDER...
  morwick-cli survey    [--json | --list KIND] FOLDER...
  morwick-cli undo      [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] (--last | --log PROCESSING_LOG [--log ...])
                        FOLDER...
  morwick-cli --help | --version

transform renames every plain file that has an extension, in each FOLDER and
in all its subfolders (hidden ones skipped), to the Corvane server's form:
report.docx becomes report^docxcv++. restore renames such files back.
Nothing is ever overwritten: a file whose new name is taken keeps its name
and is reported as FAIL.

undo puts back exactly what runs did, and nothing else: for each "SUCC"
record ([old] >> [new]) of the processing-result logs named by --log,
newest first, it moves the file from its new name back to its old one.
--last takes the last run recorded in the day logs of the log folder
instead (it says which run before asking, and refuses when the logs cannot
tell that run's records from another program's). It acts only inside the
FOLDERs and the folders below them reached without a link; a record of
any other folder is "not undone" ("outside the folders named", "reached
through a link"). A file no longer at its new name is skipped ("- SKIP");
one whose old name is taken keeps its name ("- FAIL"). A record that is
not a move inside one folder between two names the transformed-name scheme
relates (anyone can write a log, and a file name can hold a line break),
or that is cut short or not held exactly by the log's encoding, is
reported as "not undone" and left alone. A file that is no processing
log is refused, and nothing is renamed. An undo writes its own records
like a run, so it can itself be undone; given the same logs again, it
finds nothing to do.
  morwick-cli undo --last )" MORWICK_EXAMPLE_FOLDER R"(
  morwick-cli undo --dry-run --log )" MORWICK_DEFAULT_LOG_FOLDER MORWICK_DELIMITER
         R"(2026-12-16처리결과.Log )" MORWICK_EXAMPLE_FOLDER R"(

Options:
  -y, --yes          do not ask for confirmation; needed when standard input
                     is not a terminal
  -n, --dry-run      print the lines the run would print now (a file whose
                     new name is taken: "- FAIL"); renames nothing and
                     writes no log
      --log-dir DIR  write the two day logs into DIR instead of the
                     )" MORWICK_DEFAULT_LOG_FOLDER R"( folder beside the program; a run
                     whose logs cannot be written there renames nothing
  -q, --quiet        print no activity lines on standard output
  -j, --jobs N       handle up to N folders at once (1 to 256; default 1, one
                     after the other), each folder by one worker, its files
                     in order; each folder's lines are printed together when
                     it is done. On a local disk the number of cores is
                     plenty; on a network store (SMB, NFS), where each rename
                     waits for the server, 16 to 32
      --folder-identity number|path
                     how a run tells that a listed folder is still the one
                     it listed: by its inode number or file id (number, the
                     default), or, on a store that makes those up anew (a
                     CIFS mount with noserverino, a NAS that keeps no file
                     ids), by its real path (path: Linux and Windows; a
                     folder is entered only where its path has no link on
                     it, and a folder moved into a listed one's place is
                     taken for it)
  -h, --help         show this text)" MORWICK_HELP_ALIAS R"(
  -V, --version      show the version

Every activity line (folder, renamed file, "- FAIL", "- SKIP", the count
per folder) is printed on standard output, oldest first, and written to the
general log (YYYY-MM-DD.Log); one record per file goes to the
processing-result log (YYYY-MM-DD처리결과.Log). Progress is shown on standard
error when it is a terminal, and a summary line ends every run.
)" + std::string(kLogFolderText) +
         kLogEncodingText + "\n" + kStopText +
         R"(
A folder that cannot be read, or that is no longer the folder that was listed
(replaced by a link, say), is reported and counted as failed. A log record
that cannot be written (a full disk) stops the run after the file in hand.

Exit status: 0 done, no move failed; 1 a move failed, a file or folder could
not be handled, a log record could not be written, a record was not undone,
or the confirmation was declined; 2 usage, folder, log folder or (undo)
unreadable log error, nothing renamed; 130 stopped.
)" + std::string(kSurveyText);
}

}  // namespace morwick::cli
