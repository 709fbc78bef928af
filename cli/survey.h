// morwick-cli survey: the reports of the survey (transform/survey.h) as
// text, as JSON and as a list of one kind's paths, and the survey's counts
// a transform or restore shows before it asks.
#pragma once

#include <string>

#include "cli/options.h"
#include "transform/survey.h"

namespace morwick::cli {

// Why a folder was not read, in a few words.
std::string FolderTroubleText(const UnreadableFolder& folder);
// Why a move would fail, in a few words.
std::string MoveTroubleText(MoveTrouble reason);
// The key of that reason in --json and --list: "taken", "too-long",
// "not-writable", "in-use", "other".
std::string_view MoveTroubleKey(MoveTrouble reason);

// The report as text: per kind its count, a few words and its first paths
// (native bytes, indented; a failing move with its reason), then a total
// line. Ends with a line break.
std::string SurveyText(const SurveyReport& report);
// The report as one JSON object (see UsageText for its fields); a path that
// is not valid Unicode also comes as "path_hex", the bytes of its native
// form in hex (POSIX: the name's bytes; Windows: its UTF-16LE code units).
std::string SurveyJson(const SurveyReport& report);
// A --list line of a failing move (without line break): its path, a tab,
// the reason's key.
std::string FailingMoveLine(const FailingMove& move);

// What a run of `direction` would do, as it is shown before it asks: the
// files it renames, the doubtful ones among them, the moves that fail and
// why, the folders it cannot read. Lines without the tool's prefix, each
// ended by a line break.
std::string BeforeRunText(const SurveyReport& report, RunDirection direction);

// The survey command: the folder walk, the survey, the report on standard
// output, a line on standard error per unreadable folder. Returns the exit
// status: 0 every folder read, 1 one could not be read, 2 a FOLDER argument
// is wrong, 130 stopped during the walk or the survey.
int RunSurvey(const CliOptions& options);

}  // namespace morwick::cli
