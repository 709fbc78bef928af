/*
 * Turns the arguments after the program's name into a CliOptions, or into an error text when they
 * can't be used. ParseCommandLine takes the first argument as the command, then walks the rest
 * once from left to right, filling in one CliOptions and stopping at the first argument it can't
 * accept. Rules that join several options are checked after the walk, so the order in which they
 * were written doesn't matter there. Errors and help are worded through Text, so the process's
 * language has to be set before parsing for them to come out in it.
 */
#include "cli/options.h"

#include "cli/messages.h"
#include "transform/survey.h"

namespace morwick::cli {
namespace {

// A failure carries no options; a success carries options and an empty error.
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
  // Without this "/?" would be an unknown command in first place and a folder after it, as it
  // doesn't begin with a dash.
  if (arg == "/?") return true;
#endif
  return arg == "--help" || arg == "-h";
}

// Long flags go through their short letters, so both spellings set the same field.
bool ApplyLongFlag(const std::string& arg, CliOptions& options) {
  if (arg == "--yes") return ApplyShortFlag('y', options);
  if (arg == "--dry-run") return ApplyShortFlag('n', options);
  if (arg == "--quiet") return ApplyShortFlag('q', options);
  return false;
}

// A --jobs count: decimal digits only, 1 to kMaxJobs.
bool ParseJobs(const std::string& text, int& jobs) {
  // At most three digits keep the value within 999, so the sum below can't overflow; a kMaxJobs
  // above that would need a longer limit. Leading zeros count as digits: "008" is 8, "0008" is
  // refused.
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxJobs) return false;
  // Written only once the whole text is accepted; on false the caller's value is unchanged.
  jobs = value;
  return true;
}

std::string JobsError(const std::string& text) {
  return Text(Msg::kJobsRange, {std::to_string(kMaxJobs), text});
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
  return Text(Msg::kFolderIdentityChoice, {text});
}

// What is wrong with the survey's options, or with a run given them; empty
// when nothing is.
std::string SurveyOptionsError(const CliOptions& options) {
  if (!options.survey) {
    return options.survey_json || options.survey_list ? Text(Msg::kSurveyOptionsOnly) : "";
  }
  // This looks at the values, not at whether an option was written: a survey with "--jobs 1"
  // passes, one with "--jobs 2" is refused.
  if (options.yes || options.dry_run || options.quiet || options.log_dir || options.jobs != 1 ||
      options.folder_identity != FolderIdentity::kNumber) {
    return Text(Msg::kSurveyTakesOnly);
  }
  if (options.survey_json && options.survey_list) return Text(Msg::kJsonListExclusive);
  if (options.survey_list && !SurveyKindNamed(*options.survey_list)) {
    return Text(Msg::kUnknownKind, {*options.survey_list, SurveyKindNames()});
  }
  return "";
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  if (args.empty()) return Fail(Text(Msg::kNoCommand));
  const std::string& command = args[0];
  // Help in first place wins over whatever follows, which isn't looked at. The version is answered
  // only here; "-V" after a command is an unknown option.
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
    return Fail(Text(Msg::kUnknownCommand, {command}));
  }
  const bool undo = options.action == CliOptions::Action::kUndo;

  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help counts from where the walk meets it: "transform -h --bogus" gives help, "transform
    // --bogus -h" the error. After "--" it is a folder's name.
    if (!options_ended && IsHelpOption(arg)) {
      options.action = CliOptions::Action::kHelp;
      return ParseResult{options, ""};
    } else if (options_ended || arg.size() < 2 || arg[0] != '-') {
      // A lone "-" and an empty argument land here too. The size test above also ensures that the
      // branches below can read arg[1].
      options.folders.push_back(arg);
    } else if (arg == "--") {
      // Everything after this is a folder, a second "--" included.
      options_ended = true;
    } else if (arg == "--log-dir") {
      if (i + 1 >= args.size()) return Fail(Text(Msg::kLogDirNeedsFolder));
      // The next argument is taken whatever it looks like, even "--yes", and the increment keeps
      // the walk from reading it again.
      options.log_dir = args[++i];
    } else if (arg.rfind("--log-dir=", 0) == 0) {
      options.log_dir = arg.substr(10);
    } else if (arg == "--jobs" || arg == "-j") {
      if (i + 1 >= args.size()) return Fail(Text(Msg::kJobsNeedsNumber, {arg}));
      // The increment is done before the body runs, so args[i] in the error is the refused value.
      if (!ParseJobs(args[++i], options.jobs)) return Fail(JobsError(args[i]));
    } else if (arg.rfind("--jobs=", 0) == 0) {
      if (!ParseJobs(arg.substr(7), options.jobs)) return Fail(JobsError(arg.substr(7)));
    } else if (arg.rfind("-j", 0) == 0) {
      // This has to stand before the loop over short letters, which doesn't know "j": "-j4" works,
      // "-qj4" doesn't.
      if (!ParseJobs(arg.substr(2), options.jobs)) return Fail(JobsError(arg.substr(2)));
    } else if (arg == "--folder-identity") {
      if (i + 1 >= args.size()) return Fail(Text(Msg::kFolderIdentityNeeds));
      if (!ParseFolderIdentity(args[++i], options.folder_identity)) {
        return Fail(FolderIdentityError(args[i]));
      }
    } else if (arg.rfind("--folder-identity=", 0) == 0) {
      if (!ParseFolderIdentity(arg.substr(18), options.folder_identity)) {
        return Fail(FolderIdentityError(arg.substr(18)));
      }
    } else if (arg == "--list") {
      if (i + 1 >= args.size()) return Fail(Text(Msg::kListNeedsKind));
      options.survey_list = args[++i];
    } else if (arg.rfind("--list=", 0) == 0) {
      options.survey_list = arg.substr(7);
    } else if (arg == "--json") {
      options.survey_json = true;
    } else if (undo && arg == "--last") {
      // Outside undo, "--last" and "--log" fall through to the flags below and are reported as
      // unknown options.
      options.last = true;
    } else if (undo && arg == "--log") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return Fail(Text(Msg::kLogNeedsProcessingLog));
      }
      options.undo_logs.push_back(args[++i]);
    } else if (undo && arg.rfind("--log=", 0) == 0) {
      if (arg.size() == 6) return Fail(Text(Msg::kLogNeedsProcessingLog));
      options.undo_logs.push_back(arg.substr(6));
    } else if (arg[1] == '-') {
      if (!ApplyLongFlag(arg, options)) return Fail(Text(Msg::kUnknownOption, {arg}));
    } else {
      // Short letters may be joined: "-yn" sets both yes and dry_run. For "-yx" the error names
      // just "-x".
      for (std::size_t k = 1; k < arg.size(); ++k) {
        if (!ApplyShortFlag(arg[k], options)) {
          return Fail(Text(Msg::kUnknownOption, {"-" + std::string(1, arg[k])}));
        }
      }
    }
  }
  // Checked after the walk so that "--log-dir=" and an empty separate value are caught in one
  // place.
  if (options.log_dir && options.log_dir->empty()) return Fail(Text(Msg::kLogDirNeedsFolder));
  if (const std::string error = SurveyOptionsError(options); !error.empty()) return Fail(error);
  if (undo) {
    // Undo takes its runs from exactly one source, the last run or the given logs, so both
    // together and neither are errors.
    if (options.last && !options.undo_logs.empty()) {
      return Fail(Text(Msg::kLastAndLog));
    }
    if (!options.last && options.undo_logs.empty()) {
      return Fail(Text(Msg::kNoLogGiven));
    }
    if (options.folders.empty()) {
      return Fail(Text(Msg::kUndoNeedsFolder));
    }
    return ParseResult{options, ""};
  }
  if (options.folders.empty()) return Fail(Text(Msg::kNoFolderGiven));
  return ParseResult{options, ""};
}

std::string UsageText() { return Text(Msg::kUsage); }

}  // namespace morwick::cli
