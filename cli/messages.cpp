/*
 * Turns message ids into finished text for the command line tool, in English or Korean. The texts
 * sit in one constant table that is indexed directly by id, and two compile-time checks keep table
 * and enum in step. Template fetches the raw text, TextIn fills its numbered markers, and Text
 * does the same in the language held in one shared variable. ChooseLanguage decides on a language
 * from the sources it is handed but stores nothing, so a caller passes SystemLanguageSources to
 * ChooseLanguage and the result to SetLanguage before the first Text call whose language matters;
 * until then the texts are English.
 */
#include "cli/messages.h"

#include <array>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace morwick::cli {
namespace {

// The parts of the help that differ by platform.
#ifdef _WIN32
#define MORWICK_EXAMPLE_FOLDER "D:\\store"
// Where TLogFile puts the day logs by default: a folder named for the
// program, then LogFiles, beside the executable on Windows; LogFiles
// beside it on POSIX, where the program's name has no extension.
#define MORWICK_DEFAULT_LOG_FOLDER "morwick-cli\\LogFiles"
// The leading space belongs to the macro because it is pasted straight after "show this text" in
// the help. On POSIX the macro is empty, and the line then ends without a trailing space.
#define MORWICK_HELP_ALIAS " (or /?)"
// The Korean and English help are both compiled in on each platform, since the language is picked
// at run time, so a platform-dependent phrase needs a macro for each language.
#define MORWICK_HELP_ALIAS_KO " (또는 /?)"
// Stands between the default log folder and the file name in the undo example, giving
// morwick-cli\LogFiles\2026-12-16처리결과.Log. The backslash is doubled because this is an ordinary
// literal; inside the raw strings of the help a doubled one would print as two.
#define MORWICK_DELIMITER "\\"
// The line breaks are set by hand, and the last one is needed: the help continues with a raw
// string that begins with its own newline, and the two together make the blank line before the
// next paragraph.
#define MORWICK_STOP_TEXT                                                      \
  "Ctrl-C, Ctrl-Break or closing the console window stops the run after the\n" \
  "file in hand.\n"
#define MORWICK_STOP_TEXT_KO \
  "Ctrl-C, Ctrl-Break를 누르거나 콘솔 창을 닫으면 처리 중인 파일 다음에서 멈춥니다.\n"
#define MORWICK_LOG_ENCODING_TEXT                                              \
  "\n"                                                                         \
  "The logs are written in the system's ANSI code page. A file name with a\n"  \
  "character the code page lacks is logged with \"?\" in its place, never a\n" \
  "look-alike (\"e\" for \"\u00e9\"), which would name another file; the\n"    \
  "summary then says how many files were \"logged inexactly\", and undo\n"     \
  "leaves their records alone.\n"
// The folder is spelled out here a second time instead of being taken from
// MORWICK_DEFAULT_LOG_FOLDER, so a change to that macro has to be repeated in this text and in its
// Korean counterpart.
#define MORWICK_LOG_FOLDER_TEXT                                                   \
  "Without --log-dir the logs go to morwick-cli\\LogFiles beside the program.\n" \
  "The summary line names the folder the run wrote to; undo --last reads the\n"   \
  "same folder.\n"
// States the same facts as the English text but breaks its lines elsewhere, as Hangul usually
// takes two terminal columns for each syllable. A changed fact has to be carried over by hand,
// since nothing compares the two languages.
#define MORWICK_LOG_FOLDER_TEXT_KO                                                   \
  "--log-dir가 없으면 로그는 프로그램 옆의 morwick-cli\\LogFiles에 씁니다. 요약 줄에\n" \
  "로그를 쓴 폴더가 나오며, undo --last도 같은 폴더를 읽습니다.\n"
// The quoted "부정확 기록" is the label in the Korean text of kSummaryInexact and has to stay equal to
// it. As in the English paragraph, the first newline supplies the blank line above.
#define MORWICK_LOG_ENCODING_TEXT_KO                                                                               \
  "\n"                                                                                                             \
  "로그는 시스템의 ANSI 코드 페이지로 기록합니다. 코드 페이지에 없는 문자가 든\n"    \
  "파일 이름은 그 자리에 \"?\"를 넣어 기록하며, 다른 파일을 가리킬 수 있는 비슷한\n" \
  "문자(\"\u00e9\" 대신 \"e\")로 바꾸지 않습니다. 이때 요약에 \"부정확 기록\" 건수가\n"   \
  "나오며, 되돌림은 그런 기록을 건드리지 않습니다.\n"
#else
// Pasted between raw strings in the undo and survey examples. The help closes its raw string
// before such a macro and reopens it afterwards, because the preprocessor expands no macro inside
// a literal.
#define MORWICK_EXAMPLE_FOLDER "/srv/attach"
// Used in the undo example and in the description of --log-dir, in both languages. It ends without
// a delimiter, because the description goes straight on with the word for folder and the example
// adds MORWICK_DELIMITER itself.
#define MORWICK_DEFAULT_LOG_FOLDER "LogFiles"
// A phrase that does not apply here is still defined, as an empty literal. Adjacent literals are
// joined at compile time, so it adds nothing to the help, whereas an undefined name would stop the
// table from compiling.
#define MORWICK_HELP_ALIAS ""
#define MORWICK_HELP_ALIAS_KO ""
// With the folder above, the undo example reads LogFiles/2026-12-16처리결과.Log.
#define MORWICK_DELIMITER "/"
// Ends in a newline like the longer Windows text, so that the help around it needs no platform
// condition of its own.
#define MORWICK_STOP_TEXT "Ctrl-C (SIGINT) or SIGTERM stops the run after the file in hand.\n"
#define MORWICK_STOP_TEXT_KO "Ctrl-C(SIGINT)나 SIGTERM을 받으면 처리 중인 파일 다음에서 멈춥니다.\n"
// Empty, so the help goes from the log folder paragraph to the "\n" literal and then the stop
// text, with one blank line between them. Had the blank line of the encoding paragraph been
// written in the help itself, two would appear here.
#define MORWICK_LOG_ENCODING_TEXT ""
#define MORWICK_LOG_ENCODING_TEXT_KO ""
// log/default_log_folder.h
#define MORWICK_LOG_FOLDER_TEXT                                                 \
  "Without --log-dir the logs go to LogFiles beside the program when its\n"     \
  "folder can be written (a build tree, a copy of one's own). An installed\n"   \
  "morwick-cli writes them into $XDG_STATE_HOME/morwick/LogFiles instead\n"     \
  "(~/.local/state/morwick/LogFiles when XDG_STATE_HOME is unset or not an\n"   \
  "absolute path; made for the user alone), and run as root into\n"            \
  "/var/log/morwick. The summary line names the folder the run wrote to;\n"    \
  "undo --last reads the same folder.\n"
// The paths and the conditions for choosing among them must match the English paragraph: the
// program's folder when it can be written, the state folder for an installed program, and
// /var/log/morwick for root.
#define MORWICK_LOG_FOLDER_TEXT_KO                                                  \
  "--log-dir가 없으면 프로그램 폴더에 쓸 수 있을 때(빌드 폴더, 직접 복사한 곳)\n"  \
  "로그를 프로그램 옆의 LogFiles에 씁니다. 설치한 morwick-cli는\n"                  \
  "$XDG_STATE_HOME/morwick/LogFiles에 쓰며(XDG_STATE_HOME이 없거나 절대 경로가\n"  \
  "아니면 ~/.local/state/morwick/LogFiles, 사용자만 쓸 수 있게 만듭니다),\n"        \
  "root로 실행하면 /var/log/morwick에 씁니다. 요약 줄에 로그를 쓴 폴더가\n"        \
  "나오며, undo --last도 같은 폴더를 읽습니다.\n"
#endif

// One message in both languages. The pointers refer to string literals, which live as long as the
// program, so a view of them can be handed out without copying or freeing anything.
struct Entry {
  // Read by the order check at compile time and not by the lookup, which relies on the position
  // alone. It also shows a maintainer which message a row belongs to.
  Msg id;
  // May hold the markers {1} to {9}, which TextIn replaces. Some texts are fragments that carry
  // their own separator, such as ", stopped", so that they can be appended to a line already
  // begun. Singular and plural are separate messages ("{1} file", "{1} files"), and the choice
  // between them is the caller's.
  const char* english;
  // Uses the same argument numbers as the English text but may place them in another order: "not
  // undone: {1} in {2}: {3}" becomes "되돌리지 못함: {2}의 {1}: {3}". Callers therefore pass arguments by
  // number without regard to language, and renumbering one text means renumbering the other. Where
  // Korean has no plural form, the singular and plural messages hold the same text.
  const char* korean;
};

// English, then Korean, in the order of Msg.
constexpr Entry kEntries[] = {
    {Msg::kTryHelp, "Try 'morwick-cli --help'.", "사용법은 'morwick-cli --help'로 확인하십시오."},
    {Msg::kNoCommand, "no command given", "명령을 지정하지 않았습니다"},
    {Msg::kUnknownCommand, "unknown command '{1}' (expected transform, restore, undo or survey)",
     "알 수 없는 명령 '{1}'입니다 (transform, restore, undo, survey 중 하나를 지정하십시오)"},
    {Msg::kUnknownOption, "unknown option '{1}'", "알 수 없는 옵션 '{1}'입니다"},
    {Msg::kLogDirNeedsFolder, "--log-dir needs a folder", "--log-dir에는 폴더를 지정해야 합니다"},
    {Msg::kJobsNeedsNumber, "{1} needs a number of folders", "{1}에는 폴더 수를 지정해야 합니다"},
    {Msg::kJobsRange, "--jobs takes a number of folders from 1 to {1}, not '{2}'",
     "--jobs에는 1에서 {1} 사이의 폴더 수를 지정해야 합니다 ('{2}'은(는) 안 됩니다)"},
    {Msg::kFolderIdentityNeeds, "--folder-identity needs number or path",
     "--folder-identity에는 number나 path를 지정해야 합니다"},
    {Msg::kFolderIdentityChoice, "--folder-identity takes number or path, not '{1}'",
     "--folder-identity에는 number나 path를 지정해야 합니다 ('{1}'은(는) 안 됩니다)"},
    {Msg::kListNeedsKind, "--list needs a KIND", "--list에는 KIND를 지정해야 합니다"},
    {Msg::kLogNeedsProcessingLog, "--log needs a PROCESSING_LOG",
     "--log에는 PROCESSING_LOG를 지정해야 합니다"},
    {Msg::kSurveyOptionsOnly, "--json and --list are options of survey",
     "--json과 --list는 survey의 옵션입니다"},
    {Msg::kSurveyTakesOnly,
     "survey takes only --json and --list (it renames nothing and writes no log)",
     "survey는 --json과 --list만 받습니다 (이름을 바꾸지 않고 로그도 쓰지 않습니다)"},
    {Msg::kJsonListExclusive, "--json and --list exclude each other",
     "--json과 --list는 함께 줄 수 없습니다"},
    {Msg::kUnknownKind, "unknown KIND '{1}' (expected one of {2})",
     "알 수 없는 KIND '{1}'입니다 ({2} 중 하나를 지정하십시오)"},
    {Msg::kLastAndLog, "give either --last or --log PROCESSING_LOG, not both",
     "--last와 --log PROCESSING_LOG 중 하나만 지정하십시오"},
    {Msg::kNoLogGiven, "no --log PROCESSING_LOG given (or --last)",
     "--log PROCESSING_LOG(또는 --last)를 지정하지 않았습니다"},
    {Msg::kUndoNeedsFolder, "no FOLDER given: undo acts only inside the folders named",
     "FOLDER를 지정하지 않았습니다. 되돌림은 지정한 폴더 안에서만 합니다"},
    {Msg::kNoFolderGiven, "no FOLDER given", "FOLDER를 지정하지 않았습니다"},
    {Msg::kEmptyFolderArg, "'': no such folder", "'': 그런 폴더가 없습니다"},
    {Msg::kNotAFolder, "{1}: not a folder", "{1}: 폴더가 아닙니다"},
    {Msg::kNoSuchFolder, "{1}: no such folder", "{1}: 그런 폴더가 없습니다"},
    {Msg::kNullDevice,
     "cannot open the null device onto a closed standard descriptor; nothing renamed",
     "닫힌 표준 입출력에 널 장치를 열 수 없어 이름을 바꾸지 않았습니다"},
    {Msg::kNothingRenamed, "nothing renamed", "이름을 바꾼 파일은 없습니다"},
    {Msg::kStoppedNothingRenamed, "stopped; nothing renamed",
     "중지했습니다. 이름을 바꾼 파일은 없습니다"},
    {Msg::kStdinNotTerminal, "standard input is not a terminal: give --yes to run without asking",
     "표준 입력이 터미널이 아닙니다. 묻지 않고 실행하려면 --yes를 지정하십시오"},
    {Msg::kLogsNotWritable, "cannot write the log files in {1}; nothing renamed",
     "{1}에 로그 파일을 쓸 수 없어 이름을 바꾸지 않았습니다"},
#ifdef _WIN32
    {Msg::kTodaysLogHeld,
     "today's log {1} is open in another program (another Morwick or morwick-cli run?) or "
     "cannot be written",
     "오늘 로그 {1}을(를) 다른 프로그램(다른 Morwick 또는 morwick-cli?)이 열고 있거나 쓸 수 "
     "없습니다"},
#else
    {Msg::kTodaysLogHeld, "today's log {1} cannot be written", "오늘 로그 {1}에 쓸 수 없습니다"},
#endif
    {Msg::kLostRecord,
     "a log record could not be written, so the run stopped after the file in hand: {1}",
     "로그 기록을 쓰지 못해 처리 중이던 파일 다음에서 멈췄습니다: {1}"},
    {Msg::kSummaryMoved, "moved {1}, failed {2}, skipped {3}", "변경 {1}, 실패 {2}, 건너뜀 {3}"},
    {Msg::kSummaryDryRun, "dry run: would move {1}, would fail {2}, skipped {3}",
     "시험 실행: 변경 예정 {1}, 실패 예정 {2}, 건너뜀 {3}"},
    {Msg::kSummaryInexact, ", logged inexactly {1}", ", 부정확 기록 {1}"},
    {Msg::kSummaryNotUndone, ", not undone {1}", ", 되돌리지 못함 {1}"},
    {Msg::kSummaryStopped, ", stopped", ", 중지됨"},
    {Msg::kSummarySeconds, ", {1} s", ", {1}초"},
    {Msg::kSummaryLogFolder, "; logs in {1}", "; 로그 폴더 {1}"},
    {Msg::kSummaryLogs, "logs: {1} and {2}", "로그: {1}, {2}"},
    {Msg::kBeforeTransform,
     "the transform will rename {1} of {2} in {3}; {4} of them lossy (a restore gives another "
     "name)",
     "변형: {3}의 {2} 중 {1}개의 이름을 바꿉니다. 그중 {4}개는 복원하면 다른 이름이 됩니다"},
    {Msg::kBeforeRestore,
     "the restore will rename {1} of {2} in {3}; {4} of them made by no transform",
     "복원: {3}의 {2} 중 {1}개의 이름을 바꿉니다. 그중 {4}개는 변형으로 생긴 파일이 아닙니다"},
    {Msg::kBeforeNoFails, "no move will fail", "실패할 이동은 없습니다"},
    {Msg::kBeforeFails, "{1} will fail: {2}", "{1}개는 실패합니다: {2}"},
    {Msg::kBeforeUnreadable, "{1} cannot be read", "읽을 수 없는 폴더가 있습니다: {1}"},
    {Msg::kNotUndoneRecord, "not undone: {1}:{2}: {3}: {4}", "되돌리지 못함: {1}:{2}: {3}: {4}"},
    {Msg::kLastRunDescribed,
     "the last run: started {1} (pid {2}), {3} moves, to undo in {4} folders",
     "마지막 작업: {1} 시작 (pid {2}), 이동 {3}건, 되돌릴 폴더 {4}개"},
    {Msg::kNotProcessingLog, "{1} is not a processing-result log: {2}",
     "{1}은(는) 처리결과 로그가 아닙니다: {2}"},
    {Msg::kCannotReadProcessingLog, "cannot read the processing log {1}",
     "처리결과 로그 {1}을(를) 읽을 수 없습니다"},
    {Msg::kLastRunUnclear,
     "the day logs of {1} cannot tell which records are the last run's: {2}; name the processing "
     "log with --log instead",
     "{1}의 일별 로그로는 어느 기록이 마지막 작업의 것인지 알 수 없습니다: {2}. 대신 --log로 "
     "처리결과 로그를 지정하십시오"},
    {Msg::kNoRunRecorded, "no run is recorded in the day logs of {1}",
     "{1}의 일별 로그에 기록된 작업이 없습니다"},
    {Msg::kNotUndoneMoves, "not undone: {1} in {2}: {3}", "되돌리지 못함: {2}의 {1}: {3}"},
    {Msg::kNothingToUndo,
     "nothing to undo: the logs record no move in the folders named that is not undone already",
     "되돌릴 것이 없습니다. 지정한 폴더에서 아직 되돌리지 않은 이동이 로그에 없습니다"},
    {Msg::kReasonTaken, "the new name is taken", "새 이름이 이미 있습니다"},
    {Msg::kReasonTooLong, "the new name is longer than the system allows",
     "새 이름이 시스템 허용 길이보다 깁니다"},
    {Msg::kReasonNotWritable, "the folder cannot be written", "폴더에 쓸 수 없습니다"},
    {Msg::kReasonInUse, "the file is in use by another program",
     "다른 프로그램이 파일을 사용 중입니다"},
    {Msg::kReasonOther, "the system refuses the move", "시스템이 이동을 거부합니다"},
    {Msg::kReasonDenied, "permission denied (or a read-only file system)",
     "권한이 없습니다 (또는 읽기 전용 파일 시스템)"},
    {Msg::kReasonNoSpace, "no space left on the disk", "디스크 공간이 부족합니다"},
    {Msg::kReasonGone, "the file is no longer there", "파일이 더는 없습니다"},
    {Msg::kReasonFolderGone, "its folder is no longer at its path, or could not be opened",
     "폴더가 더는 그 경로에 없거나 열 수 없습니다"},
    {Msg::kReasonInvalidName, "the new name is not a name this system takes",
     "이 시스템에서 쓸 수 없는 새 이름입니다"},
    {Msg::kFolderNotAllHandled, "cannot read the folder {1}; its files were not all handled",
     "폴더 {1}을(를) 읽을 수 없어 그 안의 파일을 모두 처리하지 못했습니다"},
    {Msg::kMoveFailedLine, "not moved: {1}: {2}", "옮기지 못함: {1}: {2}"},
    {Msg::kMoveWouldFailLine, "would not move: {1}: {2}", "옮기지 못할 예정: {1}: {2}"},
    {Msg::kReasonCountTaken, "new name taken {1}", "새 이름 있음 {1}"},
    {Msg::kReasonCountTooLong, "new name too long {1}", "새 이름 너무 김 {1}"},
    {Msg::kReasonCountNotWritable, "folder not writable {1}", "폴더 쓰기 불가 {1}"},
    {Msg::kReasonCountInUse, "in use {1}", "사용 중 {1}"},
    {Msg::kReasonCountOther, "other {1}", "기타 {1}"},
    {Msg::kKindTransform, "files a transform renames and a restore gives back",
     "변형하면 이름이 바뀌고 복원하면 되돌아오는 파일"},
    {Msg::kKindLossy, "files a transform renames whose restore gives another name",
     "변형하면 이름이 바뀌지만 복원하면 다른 이름이 되는 파일"},
    {Msg::kKindTransformed, "files already transformed; a restore gives their names back",
     "이미 변형된 파일. 복원하면 이름이 되돌아옵니다"},
    {Msg::kKindForeign, "files a restore renames that no transform made",
     "변형으로 생기지 않았는데 복원하면 이름이 바뀌는 파일"},
    {Msg::kKindUntouched, "files neither run renames", "변형도 복원도 하지 않는 파일"},
    {Msg::kKindHiddenFiles, "hidden files, not looked at", "숨김 파일 (보지 않음)"},
    {Msg::kKindHiddenFolders, "hidden folders, not looked at, nor anything in them",
     "숨김 폴더 (폴더와 그 안을 보지 않음)"},
    {Msg::kKindUnreadable, "folders that could not be read", "읽을 수 없는 폴더"},
    {Msg::kKindTransformFails, "files whose transform would fail", "변형이 실패할 파일"},
    {Msg::kKindRestoreFails, "files whose restore would fail", "복원이 실패할 파일"},
    {Msg::kForeignForward, " ({1} of them a transform renames too)",
     " (그중 {1}개는 변형해도 이름이 바뀝니다)"},
    {Msg::kAndMore, "  ... and {1} more", "  ... 외 {1}개"},
    {Msg::kNotOpened, "could not be opened", "열 수 없습니다"},
    {Msg::kNotTheListed, "no longer the folder that was listed (replaced since)",
     "목록에 올린 폴더가 아닙니다 (그 뒤 바뀌었습니다)"},
    {Msg::kCutShort, "its listing failed part way (the files read before are counted)",
     "목록을 읽다가 실패했습니다 (그 전에 읽은 파일은 셉니다)"},
    {Msg::kSurveyTotal, "total: {1} in {2} ({3} unreadable); not looked at: {4}, {5}",
     "합계: {2}, {1} (읽을 수 없는 폴더 {3}개). 보지 않음: {4}, {5}"},
    {Msg::kSurveyStoppedTotal, "; stopped before the end", ". 끝나기 전에 중지했습니다"},
    {Msg::kCannotReadFolder, "cannot read the folder {1}: {2}",
     "폴더 {1}을(를) 읽을 수 없습니다: {2}"},
    {Msg::kStoppedListing, "stopped while listing the folders",
     "폴더 목록을 만드는 중에 중지했습니다"},
    {Msg::kSurveyStopped,
     "stopped before the survey's end; the counts are those of the part surveyed",
     "조사가 끝나기 전에 중지했습니다. 건수는 조사한 부분의 것입니다"},
    {Msg::kFile, "{1} file", "파일 {1}개"},
    {Msg::kFiles, "{1} files", "파일 {1}개"},
    {Msg::kFolder, "{1} folder", "폴더 {1}개"},
    {Msg::kFolders, "{1} folders", "폴더 {1}개"},
    {Msg::kHiddenFile, "{1} hidden file", "숨김 파일 {1}개"},
    {Msg::kHiddenFiles, "{1} hidden files", "숨김 파일 {1}개"},
    {Msg::kHiddenFolder, "{1} hidden folder", "숨김 폴더 {1}개"},
    {Msg::kHiddenFolders, "{1} hidden folders", "숨김 폴더 {1}개"},
    {Msg::kMove, "{1} move", "이동 {1}건"},
    {Msg::kMoves, "{1} moves", "이동 {1}건"},
    {Msg::kProgress, "folders {1}/{2}  files {3}  {4} files/s",
     "폴더 {1}/{2}  파일 {3}  초당 {4}개"},
    {Msg::kProgressShare, "  {1}% done, {2} left", "  {1}% 완료, 남은 시간 {2}"},
    {Msg::kListing, "listing folders: {1} found", "폴더 목록 작성 중: {1}개 찾음"},
    {Msg::kUsage,
     R"(Usage:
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
and is reported as FAIL. Before it asks (with --yes, before it starts), a
transform or restore surveys the FOLDERs and says how many files it will
rename, how many of those are lossy (transform) or were made by no
transform (restore), and how many will fail and why.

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
  -n, --dry-run      print the lines the run would print now, each file it
                     would rename with its new name beside it ("FILE -> NEW
                     NAME"), "- FAIL" for a move that would fail (the new
                     name taken or too long, the folder not writable, the
                     file in use); renames nothing and writes no log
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
error when it is a terminal (with the share done and the time left), and a
summary line ends every run, followed by the paths of the two day logs.
)" MORWICK_LOG_FOLDER_TEXT MORWICK_LOG_ENCODING_TEXT "\n" MORWICK_STOP_TEXT R"(
A folder that cannot be read, or that is no longer the folder that was listed
(replaced by a link, say), is reported and counted as failed. A log record
that cannot be written (a full disk) stops the run after the file in hand.

Messages are in Korean where the system's language is Korean and in English
otherwise; MORWICK_LANG=ko or MORWICK_LANG=en chooses one.

Exit status: 0 done, no move failed; 1 a move failed, a file or folder could
not be handled, a log record could not be written, a record was not undone,
or the confirmation was declined; 2 usage, folder, log folder or (undo)
unreadable log error, nothing renamed; 130 stopped.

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
folders, and, across the kinds, transform-fails and restore-fails: the
files whose move that run would try and fail, with the reason (the new
name taken or too long, the folder not writable, the file in use). It
prints each KIND's count and first 5 full paths, then a total.
      --list KIND    print every full path of KIND, one per line, nothing
                     else (a name holding a line break spans two lines);
                     for transform-fails and restore-fails each path is
                     followed by a tab and the reason
      --json         print one JSON object instead:
  "folders" (listed), "folders_read" (read whole), "files" (plain files
  counted), "stopped", "kinds": for each KIND {"count", "first": [the first
  5 names]}, foreign with "transform_renames" too (how many of them a
  transform would rename), transform-fails and restore-fails with
  "reasons" too ({"taken", "too-long", "not-writable", "in-use", "other"})
  and "new_name" and "reason" in each name, and "unreadable_folders":
  [{"path", "reason"}]. A name is {"path": "..."}; a path that is no valid
  Unicode (a POSIX name that is not UTF-8) has U+FFFD for each unit it
  cannot hold and "path_hex": its bytes as stored, in hex (Windows:
  UTF-16LE).
Example, before a restore: morwick-cli survey --list foreign )" MORWICK_EXAMPLE_FOLDER R"(
Exit status of survey: 0 every folder read; 1 a folder could not be read
(named on standard error); 2 usage or folder error; 130 stopped.
)",
     R"(사용법:
  morwick-cli transform [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] FOLDER...
  morwick-cli restore   [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] FOLDER...
  morwick-cli survey    [--json | --list KIND] FOLDER...
  morwick-cli undo      [-y|--yes] [-n|--dry-run] [--log-dir DIR] [-q|--quiet]
                        [-j|--jobs N] (--last | --log PROCESSING_LOG [--log ...])
                        FOLDER...
  morwick-cli --help | --version

transform(변형)은 각 FOLDER와 그 아래 모든 폴더(숨김 폴더 제외)에서 확장자가
있는 일반 파일의 이름을 Corvane 서버 형식으로 바꿉니다: report.docx는
report^docxcv++가 됩니다. restore(복원)는 그런 파일의 이름을 되돌립니다.
어떤 파일도 덮어쓰지 않습니다. 새 이름이 이미 있는 파일은 이름을 그대로 두고
FAIL로 알립니다. 변형과 복원은 묻기 전에(--yes이면 시작하기 전에) FOLDER를
조사하여 이름을 바꿀 파일 수, 그중 복원하면 다른 이름이 되는 파일(변형) 또는
변형으로 생기지 않은 파일(복원) 수, 실패할 파일 수와 그 이유를 알립니다.

undo(되돌림)는 작업이 한 일만 정확히 되돌립니다. --log로 지정한 처리결과
로그의 "SUCC" 기록([옛 이름] >> [새 이름])마다, 최근 것부터, 파일을 새
이름에서 옛 이름으로 옮깁니다. --last는 대신 로그 폴더의 일별 로그에 기록된
마지막 작업을 되돌립니다 (묻기 전에 어느 작업인지 알리며, 그 작업의 기록을
다른 프로그램의 기록과 구별할 수 없으면 거부합니다). 되돌림은 FOLDER와 링크를
거치지 않고 닿는 그 아래 폴더에서만 합니다. 다른 폴더의 기록은 "되돌리지
못함"으로 알립니다. 새 이름에 파일이 없으면 건너뛰고("- SKIP"), 옛 이름이 이미
있으면 이름을 그대로 둡니다("- FAIL"). 한 폴더 안에서 변형 이름 규칙으로
이어지는 두 이름 사이의 이동이 아닌 기록(로그는 누구나 쓸 수 있고 파일 이름에
줄바꿈이 들어갈 수 있습니다), 잘린 기록, 로그 인코딩이 정확히 담지 못한 기록은
"되돌리지 못함"으로 알리고 손대지 않습니다. 처리결과 로그가 아닌 파일은
거부하며 아무 이름도 바꾸지 않습니다. 되돌림도 작업처럼 기록을 남기므로 다시
되돌릴 수 있습니다. 같은 로그로 다시 실행하면 할 일이 없습니다.
  morwick-cli undo --last )" MORWICK_EXAMPLE_FOLDER R"(
  morwick-cli undo --dry-run --log )" MORWICK_DEFAULT_LOG_FOLDER MORWICK_DELIMITER
     R"(2026-12-16처리결과.Log )" MORWICK_EXAMPLE_FOLDER R"(

옵션:
  -y, --yes          확인을 묻지 않습니다. 표준 입력이 터미널이 아니면
                     필요합니다
  -n, --dry-run      작업이 지금 출력할 줄을 출력합니다. 이름을 바꿀 파일은
                     새 이름을 옆에 붙이고("파일 -> 새 이름"), 실패할 이동은
                     "- FAIL"로 표시합니다 (새 이름이 이미 있거나 너무 김,
                     폴더에 쓸 수 없음, 파일 사용 중). 이름을 바꾸지 않고
                     로그도 쓰지 않습니다
      --log-dir DIR  두 일별 로그를 프로그램 옆의 )" MORWICK_DEFAULT_LOG_FOLDER R"( 폴더 대신
                     DIR에 씁니다. 그곳에 로그를 쓸 수 없으면 이름을 바꾸지
                     않습니다
  -q, --quiet        표준 출력에 작업 내역 줄을 출력하지 않습니다
  -j, --jobs N       폴더를 최대 N개까지 동시에 처리합니다 (1~256, 기본값 1).
                     폴더마다 작업자 하나가 파일을 순서대로 처리하고, 폴더가
                     끝나면 그 폴더의 줄을 한꺼번에 출력합니다. 로컬 디스크는
                     코어 수면 충분하고, 이름 바꾸기마다 서버를 기다리는
                     네트워크 저장소(SMB, NFS)는 16~32가 적당합니다
      --folder-identity number|path
                     목록에 올린 폴더가 그 폴더 그대로인지 무엇으로 확인할지
                     정합니다. 기본값 number는 inode 번호나 파일 ID로,
                     path는 실제 경로로 확인합니다. path는 번호를 매번 새로
                     만드는 저장소(noserverino로 연결한 CIFS, 파일 ID를
                     유지하지 않는 NAS)용입니다 (Linux와 Windows). 이때 경로에
                     링크가 없는 폴더만 들어가며, 목록에 올린 폴더 자리로
                     옮겨 온 다른 폴더는 구별하지 못합니다
  -h, --help         이 도움말을 보여 줍니다)" MORWICK_HELP_ALIAS_KO R"(
  -V, --version      버전을 보여 줍니다

작업 내역 줄(폴더, 이름을 바꾼 파일, "- FAIL", "- SKIP", 폴더별 건수)은 오래된
것부터 표준 출력에 출력하고 일반 로그(YYYY-MM-DD.Log)에 씁니다. 파일마다
기록 하나를 처리결과 로그(YYYY-MM-DD처리결과.Log)에 씁니다. 표준 오류가
터미널이면 진행 상황(완료 비율과 남은 시간 포함)을 보여 주며, 작업이 끝나면
요약 줄과 두 일별 로그의 경로를 출력합니다.
)" MORWICK_LOG_FOLDER_TEXT_KO MORWICK_LOG_ENCODING_TEXT_KO "\n" MORWICK_STOP_TEXT_KO R"(
읽을 수 없는 폴더나 목록에 올린 폴더가 더는 아닌 폴더(링크로 바뀐 경우 등)는
알리고 실패로 셉니다. 로그 기록을 쓸 수 없으면(디스크 가득 참) 처리 중인 파일
다음에서 멈춥니다.

시스템 언어가 한국어이면 메시지를 한국어로, 그 밖에는 영어로 출력합니다.
MORWICK_LANG=ko 또는 MORWICK_LANG=en으로 고를 수 있습니다.

종료 상태: 0 완료, 실패한 이동 없음; 1 이동 실패, 처리하지 못한 파일이나 폴더,
쓰지 못한 로그 기록, 되돌리지 못한 기록이 있거나 확인을 거절함; 2 사용법,
폴더, 로그 폴더 또는 (되돌림) 읽을 수 없는 로그 오류로 아무 이름도 바꾸지
않음; 130 중지함.

survey(조사)는 작업처럼 FOLDER를 돌아보되 이름을 바꾸지 않고 로그를 쓰지 않으며
묻지도 않습니다. 폴더를 읽기만 하고, 일반 파일마다 작업이 할 일에 따라
나눕니다:
  transform       변형하면 이름이 바뀌고 복원하면 되돌아옵니다
  lossy           변형하면 이름이 바뀌지만 복원하면 다른 이름이 됩니다
                  (a.b^c는 a^b^ccv++가 되고, 복원하면 a^b.c가 됩니다)
  transformed     이미 서버 형식입니다. 복원하면 이름이 되돌아옵니다
                  (report^docxcv++는 report.docx가 됩니다)
  foreign         변형으로 생기지 않았는데 복원하면 이름이 바뀝니다
                  (note^cv++.txt는 note..txt가 됩니다)
  untouched       변형도 복원도 하지 않습니다 (README, photo.cv++)
숨김 파일(hidden-files), 숨김 폴더(hidden-folders, 보지 않음), 읽을 수 없는
폴더(unreadable)도 세고, 종류와 따로 transform-fails와 restore-fails, 곧 그
작업이 이동을 시도하다 실패할 파일을 이유(새 이름이 이미 있거나 너무 김,
폴더에 쓸 수 없음, 파일 사용 중)와 함께 셉니다. KIND마다 건수와 처음 5개의
전체 경로를, 끝에 합계를 출력합니다.
      --list KIND    KIND의 전체 경로를 한 줄에 하나씩 모두 출력하고 다른
                     것은 출력하지 않습니다 (줄바꿈이 든 이름은 두 줄이
                     됩니다). transform-fails와 restore-fails는 경로 뒤에
                     탭과 이유를 붙입니다
      --json         대신 JSON 객체 하나를 출력합니다:
  "folders"(목록의 폴더), "folders_read"(모두 읽은 폴더), "files"(센 일반
  파일), "stopped", "kinds": KIND마다 {"count", "first": [처음 5개 이름]},
  foreign에는 "transform_renames"(그중 변형해도 이름이 바뀌는 수)도,
  transform-fails와 restore-fails에는 "reasons"({"taken", "too-long",
  "not-writable", "in-use", "other"})와 이름마다 "new_name"과 "reason"도
  있습니다. "unreadable_folders": [{"path", "reason"}]. 이름은
  {"path": "..."}이며, 올바른 유니코드가 아닌 경로(UTF-8이 아닌 POSIX
  이름)는 담지 못하는 단위마다 U+FFFD를 넣고 "path_hex"에 저장된 바이트를
  16진수로 줍니다 (Windows: UTF-16LE).
예, 복원하기 전에: morwick-cli survey --list foreign )" MORWICK_EXAMPLE_FOLDER R"(
survey의 종료 상태: 0 모든 폴더를 읽음; 1 읽지 못한 폴더가 있음 (표준 오류에
이름을 출력); 2 사용법 또는 폴더 오류; 130 중지함.
)"},
};

// The array takes its length from its initializers, so a forgotten row would merely make it
// shorter, and the highest ids would then index past its end. Comparing the length with kMsgCount
// turns that into a compile error.
static_assert(std::size(kEntries) == kMsgCount, "one entry per message");

// Checks that row i carries the id with value i. The length check alone would accept two swapped
// rows or a row entered twice in place of another, and callers would then get the wrong message.
constexpr bool EntriesInOrder() {
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    // With the rows for ids 4 and 5 swapped, the loop reaches i = 4, finds id 5 and returns false,
    // which fails the assertion below.
    if (static_cast<std::size_t>(kEntries[i].id) != i) return false;
  }
  return true;
}
// A new message therefore goes into the enum and into the table at the same position. The check is
// made by the compiler, so it costs nothing at run time.
static_assert(EntriesInOrder(), "the entries stand in the order of Msg");

// Shared by Text, CurrentLanguage and SetLanguage. It is a plain variable with no lock, so it must
// be set before other threads start producing text; a write during their reads would be a data
// race.
Language g_language = Language::kEnglish;

// "ko", "ko_KR", "ko_KR.UTF-8", "ko@...": the Korean language, whatever
// the country and encoding.
bool NamesKorean(std::string_view locale) {
  // Looking at the third character keeps out other languages whose code merely begins with the
  // same letters: "kok_IN" has 'k' there and is rejected, while "ko_KR.UTF-8" has '_' and passes.
  // The length test has to come before locale[2], because for plain "ko" there is no third
  // character to read. The comparison is case-sensitive, and "ko-KR" with a hyphen does not match.
  return locale.size() >= 2 && locale.substr(0, 2) == "ko" &&
         (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

}  // namespace

// Returns the text with its markers still unfilled. The view stays valid for the whole run, since
// it points into a string literal.
std::string_view Template(Language language, Msg id) {
  // The id serves as the index without a search, which is correct because of the two assertions on
  // the table. It is not checked at run time, so the caller must pass a real message id, below
  // kMsgCount.
  const Entry& entry = kEntries[static_cast<std::size_t>(id)];
  // Any language value other than kKorean gets the English text.
  return language == Language::kKorean ? entry.korean : entry.english;
}

// Builds the result in a single pass over the template. Inserted arguments are not scanned again,
// so a file named "{2}" appears literally instead of drawing in the second argument. For example,
// kSummaryMoved with "5", "0" and "2" gives "moved 5, failed 0, skipped 2" in English.
std::string TextIn(Language language, Msg id, std::initializer_list<std::string> args) {
  const std::string_view text = Template(language, id);
  std::string out;
  // Covers the template's own length, which avoids most regrowth for short arguments; the string
  // still grows when the arguments are longer than their markers.
  out.reserve(text.size());
  // The index is a byte position and may also be advanced inside the body, when a whole marker is
  // consumed. The bound is tested as i + 2 < size, not as size - 2, because the unsigned
  // subtraction would wrap for a text shorter than two bytes. A brace that starts no marker is
  // ordinary text, which lets the JSON samples in the help, such as {"count", ...}, pass through
  // unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "{N}", N one digit from 1: the Nth argument.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '1' &&
        text[i + 1] <= '9') {
      // Turns the digit into a zero-based index: '1' gives 0 and '9' gives 8. The condition above
      // admits no other characters, so the subtraction cannot go below zero.
      const auto n = static_cast<std::size_t>(text[i + 1] - '1');
      // A marker without a matching argument disappears from the output: "{1} files" with no
      // arguments becomes " files". Surplus arguments are ignored, and the same marker may occur
      // more than once.
      if (n < args.size()) out += *(args.begin() + n);
      // Skips the digit and the closing brace, and the loop's own increment then steps past the
      // last of the three. In "moved {1}, failed {2}" the marker starts at index 6, i becomes 8
      // here, and the scan resumes at 9 with the comma.
      i += 2;
      continue;
    }
    // Copying byte by byte keeps Korean text whole: in UTF-8 the bytes of a multibyte character
    // are 0x80 or above, so none of them can be taken for a brace or a digit.
    out.push_back(text[i]);
  }
  return out;
}

// Reads the current language afresh at each call. The returned string owns its characters, so the
// arguments may be temporaries.
std::string Text(Msg id, std::initializer_list<std::string> args) {
  return TextIn(g_language, id, args);
}

// Reports what was last set, or the initial English; it does not consult the system.
Language CurrentLanguage() { return g_language; }

// Affects later calls to Text. Strings already returned keep the language they were built in, and
// Template and TextIn follow their own parameter instead.
void SetLanguage(Language language) { g_language = language; }

// Asks the sources in order of precedence and stops at the first that decides: MORWICK_LANG, then
// the system's interface language if there is one, then the locale variables. Since the sources
// are passed in, the outcome depends on the argument alone and can be tried without touching the
// real environment.
Language ChooseLanguage(const LanguageSources& sources) {
  // Folds three cases into an empty string: no reader supplied, a variable that is not set, and
  // one set to nothing. The code below then needs a single test for "no answer".
  const auto variable = [&](const char* name) -> std::string {
    if (!sources.variable) return "";
    return sources.variable(name).value_or("");
  };
  const std::string chosen = variable("MORWICK_LANG");
  // The match is exact, so "KO" or "ko_KR" chooses nothing, and the decision passes on to the
  // system's settings instead of being reported as an error.
  if (chosen == "ko") return Language::kKorean;
  if (chosen == "en") return Language::kEnglish;
  // When an interface language is present it settles the matter either way, and the locale
  // variables are not read. With LANG=ko_KR.UTF-8 and an English interface, the messages are
  // English.
  if (sources.ui_language) {
    // Written as a number because this function is compiled on every platform, and the named
    // constant comes from windows.h.
    constexpr std::uint16_t kPrimaryKorean = 0x12;  // LANG_KOREAN
    // The low ten bits of a Windows language identifier hold the primary language and the bits
    // above them the regional variant, so the mask accepts Korean whatever the variant. 0x0412 &
    // 0x3ff is 0x12 and gives Korean; 0x0409 & 0x3ff is 0x09 and gives English.
    return (*sources.ui_language & 0x3ff) == kPrimaryKorean ? Language::kKorean
                                                            : Language::kEnglish;
  }
  // The order follows the POSIX rule for messages: LC_ALL overrides the category variable, and
  // LANG is the fallback.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string locale = variable(name);
    // The first variable that is not empty decides, even when it does not name Korean. LC_ALL=C
    // with LANG=ko_KR.UTF-8 therefore gives English, while an empty LC_ALL is passed over as if
    // unset.
    if (!locale.empty()) return NamesKorean(locale) ? Language::kKorean : Language::kEnglish;
  }
  // Reached when no source gave an answer, for example with a bare environment on POSIX.
  return Language::kEnglish;
}

// Gathers the real sources for ChooseLanguage. The variables are not read here but when the stored
// function is called. That function captures nothing, so the returned object can be copied and
// kept after this call ends.
LanguageSources SystemLanguageSources() {
  LanguageSources sources;
  sources.variable = [](const char* name) -> std::optional<std::string> {
#ifdef _WIN32
    // The variable's value in UTF-16 is not needed: only ASCII values count.
    wchar_t value[16];
    // Widens the name one character at a time, which is correct for ASCII names such as those
    // ChooseLanguage asks for; it does not decode UTF-8.
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    // On success the return value is the length without the terminating null. If the buffer is too
    // small it is the size needed, including the null, and zero means that no value was obtained.
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value, 16);
    // The buffer holds at most 15 characters and the null, so a result of 16 or more means the
    // value did not fit and the buffer must not be used. Such a value counts as unset, which loses
    // nothing for MORWICK_LANG, since "ko" and "en" are far shorter. A variable set to nothing
    // also yields zero, and ChooseLanguage treats that the same as unset.
    if (length == 0 || length >= 16) return std::nullopt;
    std::string text;
    for (DWORD i = 0; i < length; ++i) {
      // One non-ASCII character discards the whole value. Leaving out just that character could
      // turn some other value into "ko" or "en" and choose a language nobody named.
      if (value[i] > 0x7f) return std::nullopt;
      text.push_back(static_cast<char>(value[i]));
    }
    return text;
#else
    // The pointer belongs to the environment and may be invalidated by a later change to it, so
    // the value is copied into a string before it is returned.
    const char* const value = std::getenv(name);
    // The test has to come first, because constructing a std::string from a null pointer is
    // undefined behaviour.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
  };
#ifdef _WIN32
  // This is the display language of the user's interface, which can differ from the regional
  // format for dates and numbers. Setting it means that on Windows ChooseLanguage consults no
  // environment variable except MORWICK_LANG.
  sources.ui_language = GetUserDefaultUILanguage();
#endif
  // On POSIX ui_language keeps the value it was constructed with, as there is no such setting to
  // query, and the choice is left to the locale variables.
  return sources;
}

}  // namespace morwick::cli
