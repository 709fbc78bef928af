// The survey reads each folder once, through one RunFolder, in one pass
// that gives both the plain files and the hidden entries; it keeps counts
// and the first few paths of each kind, so its memory does not grow with
// the store (but for the names an earlier move of the same folder took or
// freed, which the predictions keep). Paths are made only for what is kept
// or listed.
#include "transform/survey.h"

#include <algorithm>
#include <atomic>
#include <memory_resource>
#include <optional>
#include <vector>

#include "platform/path.h"
#include "platform/reused_arena.h"
#include "platform/would_move.h"
#include "transform/name_scheme.h"
#include "transform/side_by_side.h"

namespace morwick {
namespace {

constexpr std::array<std::string_view, kSurveyKindCount> kKindNames = {
    "transform",    "lossy",          "transformed", "foreign",         "untouched",
    "hidden-files", "hidden-folders", "unreadable",  "transform-fails", "restore-fails",
};

std::size_t IndexOf(SurveyKind kind) { return static_cast<std::size_t>(kind); }
std::size_t IndexOf(RunDirection direction) { return static_cast<std::size_t>(direction); }

// What the two runs would make of one file name: its kind, and the names
// they would give it, each made once (the survey needs each name twice).
struct RunNames {
  SurveyKind kind = SurveyKind::kUntouched;
  bool forward = false;  // the transform renames it, to `transformed`
  bool reverse = false;  // the restore renames it, to `restored`
  // Restoring `transformed` would not give the name back.
  bool transform_is_lossy = false;
  std::u16string transformed;
  std::u16string restored;
  std::u16string round_trip;  // a name made back, to compare
};

// The strings keep their storage from call to call.
void MakeRunNames(const std::u16string& name, RunNames& names) {
  names.forward = PassesForwardTest(name);
  names.reverse = PassesReverseTest(name);
  if (names.forward) {
    ChangeFileExtInto(name, names.transformed);
    RestoreFileNameInto(names.transformed, names.round_trip);
    names.transform_is_lossy = names.round_trip != name;
  }
  if (names.reverse) {
    RestoreFileNameInto(name, names.restored);
    bool transformed_from_it = PassesForwardTest(names.restored);
    if (transformed_from_it) {
      ChangeFileExtInto(names.restored, names.round_trip);
      transformed_from_it = names.round_trip == name;
    }
    names.kind = transformed_from_it ? SurveyKind::kTransformed : SurveyKind::kForeign;
  } else if (names.forward) {
    names.kind = names.transform_is_lossy ? SurveyKind::kLossy : SurveyKind::kTransform;
  } else {
    names.kind = SurveyKind::kUntouched;
  }
}

// Counts into the report and keeps or hands on the paths that are wanted.
class Counter {
 public:
  Counter(SurveyReport& report, const SurveyHooks& hooks) : report_(report), hooks_(hooks) {}

  void Add(SurveyKind kind, const std::u16string& folder, std::u16string_view name) {
    Count(kind, folder, name, nullptr);
  }

  // A move of `direction` that would fail.
  void AddFailing(RunDirection direction, const std::u16string& folder, std::u16string_view name,
                  const std::u16string& new_name, MoveTrouble reason) {
    SurveyReport::RunCounts& run = report_.runs[IndexOf(direction)];
    ++run.fail_reasons[static_cast<std::size_t>(reason)];
    failing_.path.clear();
    failing_.new_name = new_name;
    failing_.reason = reason;
    Count(FailsKind(direction), folder, name, &failing_);
    if (!failing_.path.empty() && run.first_fails.size() < SurveyReport::kFirstNames) {
      run.first_fails.push_back(failing_);
    }
  }

 private:
  void Count(SurveyKind kind, const std::u16string& folder, std::u16string_view name,
             FailingMove* failing) {
    SurveyReport::Tally& tally = report_.kinds[IndexOf(kind)];
    ++tally.count;
    const bool keep = tally.first.size() < SurveyReport::kFirstNames;
    const bool list = hooks_.list == kind && hooks_.listed;
    if (!keep && !list) return;
    path_.assign(folder).append(name);
    if (failing != nullptr) failing->path = path_;
    if (keep) tally.first.push_back(path_);
    if (list) hooks_.listed(path_, failing);
  }

  SurveyReport& report_;
  const SurveyHooks& hooks_;
  std::u16string path_;
  FailingMove failing_{u"", u"", MoveTrouble::kNone};
};

bool Stopping(const SurveyHooks& hooks) { return hooks.stop && hooks.stop(); }

// One listed folder, open: its hidden entries, then its files, each with
// the moves the two runs would make of it predicted.
class FolderSurvey {
 public:
  // The predictions are kept in `arena` until the survey is destroyed.
  FolderSurvey(platform::RunFolder& folder, const std::u16string& path, SurveyReport& report,
               Counter& counter, std::pmr::memory_resource& arena)
      : path_(path),
        report_(report),
        counter_(counter),
        predictors_{platform::MovePredictor(folder, path, arena),
                    platform::MovePredictor(folder, path, arena)} {}

  // The folder's every entry, from its listing: a new name is then looked
  // up there, not on the disk, where each lookup costs a system call (a
  // round trip on a network store).
  void KnowEntries(const platform::ListedEntries& entries) {
    for (platform::MovePredictor& predictor : predictors_) predictor.KnowEntries(entries);
  }

  void File(const std::u16string& name) {
    MakeRunNames(name, names_);
    if (names_.kind == SurveyKind::kForeign && names_.forward) ++report_.foreign_forward;
    counter_.Add(names_.kind, path_, name);
    if (names_.forward) {
      Move(RunDirection::kTransform, name, names_.transformed, names_.transform_is_lossy);
    }
    if (names_.reverse) {
      Move(RunDirection::kRestore, name, names_.restored, names_.kind == SurveyKind::kForeign);
    }
  }

 private:
  void Move(RunDirection direction, const std::u16string& name, const std::u16string& new_name,
            bool doubtful) {
    SurveyReport::RunCounts& run = report_.runs[IndexOf(direction)];
    ++run.renames;
    if (doubtful) ++run.doubtful;
    const MoveTrouble reason = predictors_[IndexOf(direction)].Predict(name, new_name, true);
    if (reason != MoveTrouble::kNone) {
      counter_.AddFailing(direction, path_, name, new_name, reason);
    }
  }

  const std::u16string& path_;
  SurveyReport& report_;
  Counter& counter_;
  std::array<platform::MovePredictor, 2> predictors_;
  RunNames names_;  // the file's, kept from file to file
};

// POSIX: a name is an entry when the listing gave it exactly, so the
// entries listed are the answer, where the listing gave the folders
// besides the files and hidden entries. Not on Windows, where an entry
// answers to its name in any letter case and to its short 8.3 name too:
// there each new name is looked up.
void KnowEntriesWhereTheyTell(const std::vector<std::u16string>& files,
                              const std::vector<platform::HiddenEntry>& hidden,
                              const std::optional<std::vector<std::u16string>>& folders,
                              platform::ReusedArena& arena,
                              std::optional<platform::ListedEntries>& entries,
                              FolderSurvey& survey) {
#ifdef _WIN32
  (void)files;
  (void)hidden;
  (void)folders;
  (void)arena;
  (void)entries;
  (void)survey;
#else
  if (!folders) return;
  entries.emplace(&arena);
  entries->reserve(files.size() + hidden.size() + folders->size());
  entries->insert(files.begin(), files.end());
  for (const platform::HiddenEntry& entry : hidden) entries->insert(entry.name);
  entries->insert(folders->begin(), folders->end());
  survey.KnowEntries(*entries);
#endif
}

}  // namespace

std::string_view SurveyKindName(SurveyKind kind) { return kKindNames[IndexOf(kind)]; }

std::optional<SurveyKind> SurveyKindNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    if (kKindNames[i] == name) return static_cast<SurveyKind>(i);
  }
  return std::nullopt;
}

std::string SurveyKindNames() {
  std::string names;
  for (std::string_view name : kKindNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

SurveyKind ClassifyFileName(const std::u16string& name) {
  RunNames names;
  MakeRunNames(name, names);
  return names.kind;
}

SurveyKind FailsKind(RunDirection direction) {
  return direction == RunDirection::kTransform ? SurveyKind::kTransformFails
                                               : SurveyKind::kRestoreFails;
}

long long SurveyReport::RunCounts::Fails() const {
  long long fails = 0;
  for (const long long count : fail_reasons) fails += count;
  return fails;
}

long long SurveyReport::Files() const {
  long long files = 0;
  for (SurveyKind kind : {SurveyKind::kTransform, SurveyKind::kLossy, SurveyKind::kTransformed,
                          SurveyKind::kForeign, SurveyKind::kUntouched}) {
    files += (*this)[kind].count;
  }
  return files;
}

namespace {

// Reads listed folders one at a time into one report, with the lists it
// keeps from folder to folder.
class FolderReader {
 public:
  FolderReader(const TargetFolderList& folders, platform::FileSystem& disk,
               const SurveyHooks& hooks, SurveyReport& report)
      : folders_(folders), disk_(disk), hooks_(hooks), report_(report), counter_(report, hooks) {}

  // Surveys the listed folder `index`; false when a stop ended the survey
  // (before the folder, or after a file of it).
  bool Read(int index) {
    if (Stopping(hooks_)) return Stopped();
    const std::u16string& listed = folders_.At(index);
    const std::u16string path = platform::WithTrailingDelimiter(listed);
    const std::unique_ptr<platform::RunFolder> folder = disk_.OpenFolder(path);
    const std::optional<platform::FolderId> listed_id = folders_.IdAt(index);
    std::optional<UnreadableFolder> trouble;
    // The last folder's survey is gone: its predictions and entries with it.
    entries_.reset();
    arena_.Rewind();
    hidden_.clear();
    subfolders_.reset();
    // The listing fills files_ over the last folder's names, reusing their
    // storage; a folder not listed has none.
    if (folder == nullptr) {
      files_.clear();
      trouble = UnreadableFolder{listed, FolderTrouble::kNotRead, false};
    } else if (hooks_.folder_identity == FolderIdentity::kPath
                   ? !folder->NamedAtItsPath()
                   : !listed_id || *listed_id != folder->Id()) {
      files_.clear();
      trouble = UnreadableFolder{listed, FolderTrouble::kNotTheListed, false};
    } else if (folder->ListEntries(files_, hidden_, subfolders_) !=
               platform::ListOutcome::kComplete) {
      trouble = UnreadableFolder{listed, FolderTrouble::kNotRead, true};
    }
    if (trouble) {
      report_.unreadable.push_back(*trouble);
      counter_.Add(SurveyKind::kUnreadable, listed, u"");
    } else {
      ++report_.folders_read;
    }
    for (const platform::HiddenEntry& entry : hidden_) {
      counter_.Add(entry.directory ? SurveyKind::kHiddenFolder : SurveyKind::kHiddenFile, path,
                   entry.name);
    }
    if (folder != nullptr && !files_.empty()) {
      FolderSurvey survey(*folder, path, report_, counter_, arena_);
      if (!trouble) {
        KnowEntriesWhereTheyTell(files_, hidden_, subfolders_, arena_, entries_, survey);
      }
      for (const std::u16string& name : files_) {
        survey.File(name);
        if (Stopping(hooks_)) return Stopped();
      }
    }
    return true;
  }

 private:
  bool Stopped() {
    report_.stopped = true;
    return false;
  }

  const TargetFolderList& folders_;
  platform::FileSystem& disk_;
  const SurveyHooks& hooks_;
  SurveyReport& report_;
  Counter counter_;
  std::vector<std::u16string> files_;
  std::vector<platform::HiddenEntry> hidden_;
  std::optional<std::vector<std::u16string>> subfolders_;
  // One folder's set of its entries and its predicted moves, rewound for
  // the next folder.
  platform::ReusedArena arena_;
  std::optional<platform::ListedEntries> entries_;  // views of the three above
};

// Moves `from`'s paths after `into`'s, as long as `into` keeps fewer than
// the first few.
template <typename Path>
void KeepFirst(std::vector<Path>& into, std::vector<Path>& from) {
  for (Path& path : from) {
    if (into.size() >= SurveyReport::kFirstNames) break;
    into.push_back(std::move(path));
  }
}

// Adds the report of the folders that come next in the list to `into`.
void Append(SurveyReport& into, SurveyReport& next) {
  for (std::size_t kind = 0; kind < kSurveyKindCount; ++kind) {
    into.kinds[kind].count += next.kinds[kind].count;
    KeepFirst(into.kinds[kind].first, next.kinds[kind].first);
  }
  for (std::size_t direction = 0; direction < into.runs.size(); ++direction) {
    SurveyReport::RunCounts& run = into.runs[direction];
    SurveyReport::RunCounts& more = next.runs[direction];
    run.renames += more.renames;
    run.doubtful += more.doubtful;
    for (std::size_t reason = 0; reason < run.fail_reasons.size(); ++reason) {
      run.fail_reasons[reason] += more.fail_reasons[reason];
    }
    KeepFirst(run.first_fails, more.first_fails);
  }
  into.foreign_forward += next.foreign_forward;
  into.folders_read += next.folders_read;
  for (UnreadableFolder& folder : next.unreadable) into.unreadable.push_back(std::move(folder));
  into.stopped = into.stopped || next.stopped;
}

}  // namespace

SurveyReport SurveyFolders(const TargetFolderList& folders, platform::FileSystem& disk,
                           const SurveyHooks& hooks) {
  SurveyReport report;
  report.folders = folders.Count();
  FolderReader reader(folders, disk, hooks, report);
  for (int index = 0; index < report.folders; ++index) {
    if (!reader.Read(index)) break;
    if (hooks.folder_done) hooks.folder_done(report);
  }
  return report;
}

// The list is cut into runs of consecutive folders, several for each
// worker, so that a worker done with its run takes the next one; each run
// has its own report, and the reports are joined in list order.
SurveyReport SurveyFoldersSideBySide(const TargetFolderList& folders, platform::FileSystem& disk,
                                     const SurveyHooks& hooks, int jobs) {
  const int count = folders.Count();
  if (jobs <= 1 || count <= 1) return SurveyFolders(folders, disk, hooks);
  constexpr int kRunsPerWorker = 8;
  const int runs = std::min(count, jobs * kRunsPerWorker);
  std::vector<SurveyReport> reports(static_cast<std::size_t>(runs));
  std::atomic<int> next_run{0};
  std::atomic<bool> stopped{false};
  SurveyHooks worker_hooks;
  worker_hooks.folder_identity = hooks.folder_identity;
  worker_hooks.stop = [&] {
    if (stopped.load(std::memory_order_relaxed)) return true;
    if (!hooks.stop || !hooks.stop()) return false;
    stopped.store(true, std::memory_order_relaxed);
    return true;
  };
  // A worker's exception stops the others and is raised once all are done,
  // as the survey one folder at a time raises it.
  const auto take_runs = [&](int) {
    for (int run; (run = next_run.fetch_add(1)) < runs && !stopped.load();) {
      SurveyReport& report = reports[static_cast<std::size_t>(run)];
      FolderReader reader(folders, disk, worker_hooks, report);
      const int first = static_cast<int>(static_cast<long long>(count) * run / runs);
      const int last = static_cast<int>(static_cast<long long>(count) * (run + 1) / runs);
      for (int index = first; index < last && reader.Read(index); ++index) {
      }
    }
  };
  OnWorkers(std::min(jobs, runs), take_runs, stopped);

  SurveyReport joined;
  joined.folders = count;
  for (SurveyReport& report : reports) Append(joined, report);
  joined.stopped = joined.stopped || stopped.load();
  return joined;
}

}  // namespace morwick
