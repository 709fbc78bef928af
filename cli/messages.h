// morwick-cli's messages in its two languages: one catalogue, an id per
// message and its English and Korean text side by side (messages.cpp). The
// summary, the errors and warnings, the survey's text report, the counts
// before a run, the progress line and --help come from it; the activity
// lines, the records and the question are the window's own Korean texts
// and stay as they are, and so do exit statuses, JSON keys, kind names and
// option names.
//
// The language: MORWICK_LANG=ko or en when set to one of them; otherwise
// the system's. Windows: the user's UI language (GetUserDefaultUILanguage);
// POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, Korean for a locale of the Korean language ("ko", "ko_KR.UTF-8",
// "ko_KR.eucKR"). English otherwise.
//
// A text holds {1}, {2}, ... where its arguments go; both languages of a
// message take the same ones. Not thread-safe to change the language;
// reading texts is.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace morwick::cli {

enum class Language { kEnglish, kKorean };

enum class Msg {
  // usage and start
  kTryHelp,
  kNoCommand,
  kUnknownCommand,
  kUnknownOption,
  kLogDirNeedsFolder,
  kJobsNeedsNumber,
  kJobsRange,
  kFolderIdentityNeeds,
  kFolderIdentityChoice,
  kListNeedsKind,
  kLogNeedsProcessingLog,
  kSurveyOptionsOnly,
  kSurveyTakesOnly,
  kJsonListExclusive,
  kUnknownKind,
  kLastAndLog,
  kNoLogGiven,
  kUndoNeedsFolder,
  kNoFolderGiven,
  kEmptyFolderArg,
  kNotAFolder,
  kNoSuchFolder,
  kNullDevice,
  // runs
  kNothingRenamed,
  kStoppedNothingRenamed,
  kStdinNotTerminal,
  kLogsNotWritable,
  kTodaysLogHeld,
  kLostRecord,
  kSummaryMoved,
  kSummaryDryRun,
  kSummaryInexact,
  kSummaryNotUndone,
  kSummaryStopped,
  kSummarySeconds,
  kSummaryLogFolder,
  kSummaryLogs,
  kBeforeTransform,
  kBeforeRestore,
  kBeforeNoFails,
  kBeforeFails,
  kBeforeUnreadable,
  // undo
  kNotUndoneRecord,
  kLastRunDescribed,
  kNotProcessingLog,
  kCannotReadProcessingLog,
  kLastRunUnclear,
  kNoRunRecorded,
  kNotUndoneMoves,
  kNothingToUndo,
  // reasons a move fails
  kReasonTaken,
  kReasonTooLong,
  kReasonNotWritable,
  kReasonInUse,
  kReasonOther,
  kReasonDenied,
  kReasonNoSpace,
  kReasonGone,
  kReasonFolderGone,
  kReasonInvalidName,
  kFolderNotAllHandled,
  kMoveFailedLine,
  kMoveWouldFailLine,
  kReasonCountTaken,
  kReasonCountTooLong,
  kReasonCountNotWritable,
  kReasonCountInUse,
  kReasonCountOther,
  // the survey
  kKindTransform,
  kKindLossy,
  kKindTransformed,
  kKindForeign,
  kKindUntouched,
  kKindHiddenFiles,
  kKindHiddenFolders,
  kKindUnreadable,
  kKindTransformFails,
  kKindRestoreFails,
  kForeignForward,
  kAndMore,
  kNotOpened,
  kNotTheListed,
  kCutShort,
  kSurveyTotal,
  kSurveyStoppedTotal,
  kCannotReadFolder,
  kStoppedListing,
  kSurveyStopped,
  kFile,
  kFiles,
  kFolder,
  kFolders,
  kHiddenFile,
  kHiddenFiles,
  kHiddenFolder,
  kHiddenFolders,
  kMove,
  kMoves,
  // the progress line
  kProgress,
  kProgressShare,
  kListing,
  // --help
  kUsage,
  kCount,  // not a message: the number of them
};
inline constexpr std::size_t kMsgCount = static_cast<std::size_t>(Msg::kCount);

// The text of `id` in `language`, as the catalogue has it.
std::string_view Template(Language language, Msg id);
// The text with its arguments put in.
std::string TextIn(Language language, Msg id, std::initializer_list<std::string> args = {});
// In the process's language (English until SetLanguage).
std::string Text(Msg id, std::initializer_list<std::string> args = {});
Language CurrentLanguage();
void SetLanguage(Language language);

// Where the language is read from: the environment's variables (nothing
// for one not set) and, on Windows, the user's UI language id.
struct LanguageSources {
  std::function<std::optional<std::string>(const char* name)> variable;
  std::optional<std::uint16_t> ui_language;
};
Language ChooseLanguage(const LanguageSources& sources);
// The sources of this process.
LanguageSources SystemLanguageSources();

}  // namespace morwick::cli
