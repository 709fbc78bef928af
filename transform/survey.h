// The survey: what a transform and a restore would do to each file of a
// store, found by the same folder walk and the same listing as a run's,
// over the same platform::FileSystem, without renaming anything, opening a
// log or asking a question. The window and morwick-cli share it; the text
// and JSON reports are the front ends' own.
//
// Every plain file falls in exactly one kind, decided by its name alone
// with the name scheme's own functions (F the forward mapping
// GfCorvaneServerChangeFileExt, R the reverse mapping RestoredFileName):
//
//   transformed  passes the reverse test and F(R(name)) == name: the form the
//                server writes, stem "^" extension marker. A restore gives
//                its name back exactly; a transform leaves it alone.
//                report^docxcv++ (report.docx), a.tar^gzcv++, ^txtcv++
//   foreign      passes the reverse test but is not of that form: a restore
//                would rename it though no transform made it.
//                note^cv++.txt (-> note..txt), a^cv++b (-> a.b),
//                x^cv++ycv++ (-> x.ycv++, whose transform is not this name)
//                Some of them a transform would rename too (note^cv++.txt
//                has an extension); the report counts those as well.
//   transform    fails the reverse test, passes the forward test, and
//                R(F(name)) == name: a transform renames it and a restore
//                gives its name back. report.docx, a^b.txt, .htaccess, abc.
//   lossy        fails the reverse test, passes the forward test, but
//                R(F(name)) != name: a restore after a transform gives
//                another name. a.b^c (-> a^b^ccv++ -> a^b.c),
//                x.cv++y (-> x^cv++ycv++ -> x.ycv++)
//   untouched    fails both tests: neither run renames it. README,
//                photo.cv++ and x.jpgcv++ (the marker at the end, no "^"),
//                a^b (no extension, no marker)
//
// The reverse test is asked first because a restore renames every name that
// passes it: a survey before a restore must show each file a restore would
// damage as foreign, whatever a transform would do with it.
//
// Beside the files: hidden-files and hidden-folders, the hidden entries of
// the listed folders, which the listing (and, for folders, the walk) leaves
// out and nothing looks at; unreadable, the listed folders that could not be
// opened, were no longer the folder listed, or whose listing failed part
// way (their files read before the failure are counted, as a run handles
// them). Subfolders that are not hidden are listed folders of their own.
//
// And across the kinds: transform-fails and restore-fails, the files whose
// move that run would try and fail, each with the reason the move would
// meet, predicted as the dry run predicts it (platform::MovePredictor): the
// new name is taken (by a file there or by an earlier file's new name), it
// is longer than the system allows, the folder may not be written in, the
// file is held by another program (Windows). Each folder's moves of one
// direction are predicted in listing order, the order its run takes them.
//
// A run never renames its own open day files or program files; a survey
// opens no log and knows no program, so such a file counts as its name says.
//
// Single-threaded; the classification is pure.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "transform/folder_list.h"
#include "transform/run_engine.h"

namespace morwick {

enum class SurveyKind {
  kTransform,
  kLossy,
  kTransformed,
  kForeign,
  kUntouched,
  kHiddenFile,
  kHiddenFolder,
  kUnreadable,
  kTransformFails,
  kRestoreFails,
};
inline constexpr std::size_t kSurveyKindCount = 10;

// "transform", "lossy", "transformed", "foreign", "untouched",
// "hidden-files", "hidden-folders", "unreadable", "transform-fails",
// "restore-fails": the names --list takes and the JSON report's keys.
std::string_view SurveyKindName(SurveyKind kind);
// The kind of that name; nothing for any other text.
std::optional<SurveyKind> SurveyKindNamed(std::string_view name);
// "transform, lossy, ..., restore-fails", for messages.
std::string SurveyKindNames();

// The kind of a plain file's name (no folder part): one of the first five.
SurveyKind ClassifyFileName(const std::u16string& name);

// The kind of the files whose move `direction` would fail.
SurveyKind FailsKind(RunDirection direction);

// The reasons a predicted move fails, as the runs' moves report them.
using MoveTrouble = platform::MoveError;
inline constexpr std::size_t kMoveTroubleCount = static_cast<std::size_t>(MoveTrouble::kOther) + 1;

struct UnreadableFolder {
  std::u16string path;  // as listed, without trailing delimiter
  FolderTrouble trouble;
  bool partly_read = false;  // kNotRead: its listing failed part way, after some files
};

// A move the survey predicts to fail.
struct FailingMove {
  std::u16string path;      // the file's full path
  std::u16string new_name;  // the name the run would give it
  MoveTrouble reason;
};

struct SurveyReport {
  static constexpr std::size_t kFirstNames = 5;
  struct Tally {
    long long count = 0;
    std::vector<std::u16string> first;  // the first kFirstNames full paths found
  };
  // What one direction's run would do.
  struct RunCounts {
    long long renames = 0;  // files it would try to rename
    // transform: the lossy ones among them (a restore gives another name);
    // restore: the ones no transform made (foreign).
    long long doubtful = 0;
    std::array<long long, kMoveTroubleCount> fail_reasons{};  // by MoveTrouble
    std::vector<FailingMove> first_fails;  // the first kFirstNames, as the kind's `first`
    long long Fails() const;
  };
  std::array<Tally, kSurveyKindCount> kinds;
  std::array<RunCounts, 2> runs;             // by RunDirection
  long long foreign_forward = 0;             // foreign files a transform would rename too
  int folders = 0;                           // listed by the walk
  int folders_read = 0;                      // read whole
  std::vector<UnreadableFolder> unreadable;  // every one, in list order
  bool stopped = false;                      // a stop signal ended it early

  const Tally& operator[](SurveyKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
  const RunCounts& Run(RunDirection direction) const {
    return runs[static_cast<std::size_t>(direction)];
  }
  // The plain files counted (the five kinds of file).
  long long Files() const;
};

struct SurveyHooks {
  // Every full path of kind `list` goes to `listed` as it is found (hidden
  // folders and unreadable folders without trailing delimiter); for the two
  // kinds of failing moves, `failing` is given the move as well.
  std::optional<SurveyKind> list;
  std::function<void(const std::u16string& path, const FailingMove* failing)> listed;
  // Asked before each folder and after each file: true ends the survey
  // there, with `stopped` set.
  std::function<bool()> stop;
  // Told after each folder with the report so far.
  std::function<void(const SurveyReport& report)> folder_done;
  // How a folder is told to be the one listed, as the run it surveys for
  // tells it (RunInput::folder_identity).
  FolderIdentity folder_identity = FolderIdentity::kNumber;
};

// Reads every folder of `folders` in list order through `disk` and counts.
// A folder is read only when the folder its path leads to is the one
// listed, as a run enters only that one.
SurveyReport SurveyFolders(const TargetFolderList& folders, platform::FileSystem& disk,
                           const SurveyHooks& hooks);

// The same report, with up to `jobs` folders read at once, for a run that
// takes folders side by side. Only `stop` (asked from every worker, so it
// must be safe to ask from any thread) and `folder_identity` of `hooks`
// are used: no path is listed and no folder told done. `disk` is used from
// every worker at once.
SurveyReport SurveyFoldersSideBySide(const TargetFolderList& folders, platform::FileSystem& disk,
                                     const SurveyHooks& hooks, int jobs);

}  // namespace morwick
