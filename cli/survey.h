// morwick-cli survey: what a transform and a restore would do to each file
// of a store, found by the same folder walk and the same scan as a run's,
// without renaming anything, opening a log or asking a question.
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
// the listed folders, which the scan (and, for folders, the walk) leaves out
// and nothing looks at; unreadable, the listed folders that could not be
// opened, were no longer the folder listed, or whose listing failed part
// way (their files read before the failure are counted, as a run handles
// them). Subfolders that are not hidden are listed folders of their own.
//
// A run never renames its own open day files; a survey opens no log, so a
// day file inside a listed folder counts as the name it has.
//
// Single-threaded; the classification is pure.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "platform/dir_enum.h"
#include "platform/folder_handle.h"
#include "transform/folder_list.h"

namespace morwick::cli {

enum class SurveyKind {
  kTransform,
  kLossy,
  kTransformed,
  kForeign,
  kUntouched,
  kHiddenFile,
  kHiddenFolder,
  kUnreadable,
};
inline constexpr std::size_t kSurveyKindCount = 8;

// "transform", "lossy", "transformed", "foreign", "untouched",
// "hidden-files", "hidden-folders", "unreadable": the names --list takes
// and the JSON report's keys.
std::string_view SurveyKindName(SurveyKind kind);
// The kind of that name; nothing for any other text.
std::optional<SurveyKind> SurveyKindNamed(std::string_view name);
// "transform, lossy, ..., unreadable", for messages.
std::string SurveyKindNames();

// The kind of a plain file's name (no folder part): one of the first five.
SurveyKind ClassifyFileName(const std::u16string& name);

// What the survey reads of one listed folder.
enum class ReadTrouble { kNone, kNotOpened, kNotTheListed, kCutShort };
struct FolderListing {
  ReadTrouble trouble = ReadTrouble::kNone;
  std::vector<std::u16string> files;          // plain file names, as a run lists them
  std::vector<platform::HiddenEntry> hidden;  // hidden entries, from the same pass
};
// Reads the folder at `path` (with its trailing delimiter) into `listing`,
// whose earlier content it replaces; `listed` is the identity the folder had
// when it was listed, and a folder that is not that one is not read
// (kNotTheListed), as a run does not enter it.
using FolderReader =
    std::function<void(const std::u16string& path, const std::optional<platform::FolderId>& listed,
                       FolderListing& listing)>;
// The reader over the disk: one platform::FolderHandle per folder.
FolderReader DiskFolderReader();

struct UnreadableFolder {
  std::u16string path;  // as listed, without trailing delimiter
  ReadTrouble trouble;
};

struct SurveyReport {
  static constexpr std::size_t kFirstNames = 5;
  struct Tally {
    long long count = 0;
    std::vector<std::u16string> first;  // the first kFirstNames full paths found
  };
  std::array<Tally, kSurveyKindCount> kinds;
  long long foreign_forward = 0;             // foreign files a transform would rename too
  int folders = 0;                           // listed by the walk
  int folders_read = 0;                      // read whole
  std::vector<UnreadableFolder> unreadable;  // every one, in list order
  bool stopped = false;                      // a stop signal ended it early

  const Tally& operator[](SurveyKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
  // The plain files counted (the five kinds of file).
  long long Files() const;
};

struct SurveyHooks {
  // Every full path of kind `list` goes to `listed` as it is found (hidden
  // folders and unreadable folders without trailing delimiter).
  std::optional<SurveyKind> list;
  std::function<void(const std::u16string& path)> listed;
  // Asked before each folder and after each file: true ends the survey
  // there, with `stopped` set.
  std::function<bool()> stop;
  // Told after each folder with the report so far.
  std::function<void(const SurveyReport& report)> folder_done;
};

// Reads every folder of `folders` in list order through `read` and counts.
SurveyReport SurveyFolders(const TargetFolderList& folders, const FolderReader& read,
                           const SurveyHooks& hooks);

// Why a folder was not read, in a few words.
std::string ReadTroubleText(ReadTrouble trouble);

// The report as text: per kind its count, a few words and its first paths
// (native bytes, indented), then a total line. Ends with a line break.
std::string SurveyText(const SurveyReport& report);
// The report as one JSON object (see UsageText for its fields); a path that
// is not valid Unicode also comes as "path_hex", the bytes of its native
// form in hex (POSIX: the name's bytes; Windows: its UTF-16LE code units).
std::string SurveyJson(const SurveyReport& report);

// The survey command: the folder walk, the survey, the report on standard
// output, a line on standard error per unreadable folder. Returns the exit
// status: 0 every folder read, 1 one could not be read, 2 a FOLDER argument
// is wrong, 130 stopped during the walk or the survey.
int RunSurvey(const CliOptions& options);

}  // namespace morwick::cli
