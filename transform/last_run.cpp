// FindLastRun: the day files of a log folder, newest first, until one holds
// the start of a run; then that run's records, told from the other runs'
// by pairing each processing record with its activity line.
//
// The start line is looked for as the log wrote it: in a code page without
// Hangul it reads "????", which no other activity line of a run is (the
// folder and file lines are full paths, the count lines begin with a
// number, the stop line ends with "!!!").
#include "transform/last_run.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "log/civil_date.h"
#include "log/day_log_names.h"
#include "platform/dir_enum.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/activity_lines.h"

namespace morwick {
namespace {

constexpr std::u16string_view kCountLineEnds[] = {kTransformedCountEnd, kRestoredCountEnd,
                                                  kUndoneCountEnd};

// The two day files of one date, by full path; empty where there is none.
struct DayFiles {
  std::u16string date;
  std::u16string general;
  std::u16string processing;
};

// Every day's files in `folder`, by day number.
std::optional<std::map<std::int64_t, DayFiles>> ListDayFiles(const std::u16string& folder) {
  platform::DirEnumerator entries(folder, std::u16string(kDayLogPattern));
  if (!entries.is_open()) return std::nullopt;
  std::map<std::int64_t, DayFiles> days;
  platform::DirEntry entry;
  while (entries.Next(entry)) {
    if (entry.directory) continue;
    const std::optional<DayLogName> name = ParseDayLogName(entry.name);
    if (!name || (!name->suffix.empty() && name->suffix != kProcessingSuffix)) continue;
    const CivilDate& date = name->date;
    DayFiles& day = days[DaysFromCivil(date.year, date.month, date.day)];
    day.date = entry.name.substr(0, kDayLogDateLength);
    (name->suffix.empty() ? day.general : day.processing) = folder + entry.name;
  }
  return days;
}

// A text as the log wrote it: what its code page could not hold reads back
// as the log left it.
std::u16string AsLogged(std::u16string_view text) {
  return platform::FromLogEncoding(platform::ToLogEncoding(std::u16string(text)));
}

// The activity lines of a run that stand for no file, as logged.
struct RunLines {
  std::u16string start = AsLogged(kStartLine);
  std::u16string stop = AsLogged(kStopLine);
  std::u16string lost = AsLogged(kLostRecordLine);
  std::vector<std::u16string> count_ends;
  RunLines() {
    for (const std::u16string_view end : kCountLineEnds) count_ends.push_back(AsLogged(end));
  }
};

bool EndsWithDelimiter(std::u16string_view text) {
  return !text.empty() && platform::FileNameStart(text) == text.size();
}

bool IsCountLine(std::u16string_view line, const RunLines& lines) {
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') ++digits;
  if (digits == 0) return false;
  const std::u16string_view rest = line.substr(digits);
  return std::any_of(lines.count_ends.begin(), lines.count_ends.end(),
                     [&](const std::u16string& end) { return rest == end; });
}

// A run's activity line: a record at level "I" with the sender in its
// function-name field. Error records ("E") and the restore's mapping records
// (no function name) stand beside them and pair with nothing.
bool IsActivityLine(const LogRecord& record) {
  return record.layout == RecordLayout::kWithFunctionName && record.level == u'I' &&
         !record.TrimmedFunctionName().empty();
}

std::string LineText(const std::u16string& path, int line) {
  return platform::ToNative(path) + ":" + std::to_string(line);
}

std::size_t HashOf(std::u16string_view text) { return std::hash<std::u16string_view>()(text); }

// The folder part of a file's path, up to and with its last delimiter.
std::u16string_view FolderOf(std::u16string_view file) {
  return file.substr(0, platform::FileNameStart(file));
}

// What is kept of a processing record to pair it with its activity line:
// the hash of each line it may pair with (a SUCC record's message may hold
// its arrow more than once, and each place is tried), not its text, so that
// a run of a million moves costs a few bytes a record.
struct KeptRecord {
  std::size_t line_hash = 0;
  std::size_t folder_hash = 0;                // of the folder of its (first) file path
  std::uint32_t more_at = 0, more_count = 0;  // further hashes, in KeptRecords::more
  std::uint16_t end_length = 0;  // of " - FAIL" or " - SKIP" after the file's path in its line
  bool pairs = false;            // a whole record of the three tags
  bool move = false;             // a SUCC record, or one cut short that may be one
  bool paired = false;           // its line was found (pairing in any order)
  int line = 0;
  int slice = 0;
};

// The lines a record may pair with, as KeptRecord has them.
KeptRecord Keep(const LogRecord& record, std::vector<std::size_t>& more, std::u16string& buffer) {
  KeptRecord kept;
  kept.line = record.line;
  const bool ours = record.layout == RecordLayout::kWithFunctionName && record.level == u'I';
  const std::u16string_view tag = ours ? record.TrimmedFunctionName() : std::u16string_view();
  kept.move =
      tag == kMovedTag || ((record.cut_short || record.too_long) &&
                           (record.layout != RecordLayout::kWithFunctionName || tag == kMovedTag));
  if (!ours || record.cut_short || record.too_long) return kept;
  const std::u16string_view message = record.Message();
  if (tag == kMovedTag) {
    if (message.size() < 2 || message.front() != u'[' || message.back() != u']') return kept;
    bool first = true;
    for (std::size_t at = message.find(kMovedArrow, 1); at != std::u16string_view::npos;
         at = message.find(kMovedArrow, at + 1)) {
      const std::u16string_view file = message.substr(1, at - 1);
      const std::size_t hash = HashOf(file);
      if (first) {
        kept.line_hash = hash;
        kept.folder_hash = HashOf(FolderOf(file));
        kept.more_at = static_cast<std::uint32_t>(more.size());
        first = false;
      } else {
        more.push_back(hash);
        ++kept.more_count;
      }
    }
    kept.pairs = !first;
    return kept;
  }
  const std::u16string_view end = tag == kMoveFailedTag ? std::u16string_view(u" - FAIL")
                                  : tag == kSkippedTag  ? std::u16string_view(u" - SKIP")
                                                        : std::u16string_view();
  if (end.empty()) return kept;
  buffer.assign(message).append(end);
  kept.line_hash = HashOf(buffer);
  kept.folder_hash = HashOf(FolderOf(message));
  kept.end_length = static_cast<std::uint16_t>(end.size());
  kept.pairs = true;
  return kept;
}

// A visitor that hands each record on with the header blocks read so far.
template <typename OnRecord>
class BlockVisitor : public LogVisitor {
 public:
  explicit BlockVisitor(OnRecord on_record) : on_record_(std::move(on_record)) {}
  void Header(LogHeader&& header) override { headers_.push_back(std::move(header)); }
  void Record(LogRecord&& record) override { on_record_(record, headers_); }

 private:
  OnRecord on_record_;
  std::vector<LogHeader> headers_;
};

// Reads the day file at `path` a buffer at a time; false when it cannot be
// read to its end.
template <typename OnRecord>
bool VisitDayFile(const std::u16string& path, OnRecord on_record) {
  LogFileSource file;
  if (!file.Open(path)) return false;
  BlockVisitor<OnRecord> visitor(std::move(on_record));
  LogReadLimits limits;
  limits.max_record_units = kMaxRecordUnits;
  return ReadLog(file, visitor, limits);
}

// The run's records, gathered file by file and paired with its lines.
//
// The lines of a run that is the only one of its block pair with its
// records in any order: a run with --jobs writes each folder's lines and
// records in order, but its workers' lines and records interleave as the
// workers reach them, not alike in both files. Each line then pairs with a
// record not paired yet, and lies in a folder whose line came before it;
// only the last record of a folder may lack its line (a kill between the
// two, in each worker's folder in hand). In a block of several runs (the
// window's session) they pair in order, which tells the runs apart.
class RunRecords {
 public:
  RunRecords(LastRun& run, std::u16string sender, bool any_order)
      : run_(run), sender_(std::move(sender)), any_order_(any_order) {}

  const std::string& unclear() const { return unclear_; }
  void Unclear(std::string why) {
    if (unclear_.empty()) unclear_ = std::move(why);
  }

  // The processing records under one block of the run's pid in the file at
  // `path`: its last such block, or its first (`first`); records under any
  // other block after it (or, for `first`, anywhere else) leave the run
  // unclear.
  void TakeProcessing(const std::u16string& path, bool first) {
    const std::size_t kept_before = kept_.size();
    const std::size_t more_before = more_.size();
    int chosen = -1;
    int blocks = 0;
    std::vector<int> counts;  // records per block
    const bool read =
        VisitDayFile(path, [&](const LogRecord& record, const std::vector<LogHeader>& headers) {
          if (record.block < 0) return;
          counts.resize(headers.size());
          ++counts[record.block];
          if (headers[record.block].pid != run_.pid) return;
          if (record.block != chosen) {
            if (first && chosen >= 0) return;
            // A later block of the pid: the last one's records are the run's.
            chosen = record.block;
            kept_.resize(kept_before);
            more_.resize(more_before);
          }
          KeptRecord kept = Keep(record, more_, buffer_);
          kept.slice = static_cast<int>(run_.slices.size());
          kept_.push_back(kept);
        });
    blocks = static_cast<int>(counts.size());
    if (!read) {
      Unclear("cannot read " + platform::ToNative(path));
      return;
    }
    for (int block = first ? 0 : chosen + 1; block < blocks; ++block) {
      if (block != chosen && counts[block] > 0) {
        Unclear("another program recorded in " + platform::ToNative(path) +
                " while or after the run ran");
        return;
      }
    }
    if (chosen >= 0) {
      slice_starts_.push_back(kept_before);
      run_.slices.push_back(LogSlice{path, chosen, 0});
    }
  }

  // The activity lines of the general file at `path` under its block
  // `block` (or, for -1, its first block of the run's pid), each paired
  // with the next record; `start_line` is the line of the run's start in
  // it, or 0. Activity lines under any later block leave the run unclear.
  void PairLines(const std::u16string& path, int block, int start_line, const RunLines& lines) {
    const bool read =
        VisitDayFile(path, [&](const LogRecord& record, const std::vector<LogHeader>& headers) {
          if (!unclear_.empty() || record.block < 0) return;
          if (block < 0 && headers[record.block].pid == run_.pid) block = record.block;
          if (block >= 0 && record.block < block) return;
          if (record.block != block) {
            if (IsActivityLine(record)) {
              Unclear("another program wrote " + LineText(path, record.line) +
                      " while or after the run ran");
            }
            return;
          }
          if (record.line == start_line) {
            run_from_ = paired_;
            folder_.clear();
            return;
          }
          PairLine(path, record, lines);
        });
    if (!read) Unclear("cannot read " + platform::ToNative(path));
  }

  // Every record paired but the last, which a kill may have left without
  // its line; the run's slices and moves into `run`.
  void Finish() {
    if (any_order_) {
      FinishAnyOrder();
    } else if (unclear_.empty() && kept_.size() > paired_ + 1) {
      const KeptRecord& unpaired = kept_[paired_];
      Unclear("the processing record at " +
              LineText(run_.slices[unpaired.slice].path, unpaired.line) +
              " has no line in the general log");
    }
    if (!unclear_.empty()) return;
    for (std::size_t k = run_from_; k < kept_.size(); ++k) run_.moves += kept_[k].move ? 1 : 0;
    // Each slice from the run's first record on; slices wholly before it go.
    std::vector<LogSlice> slices;
    for (std::size_t i = 0; i < run_.slices.size(); ++i) {
      const std::size_t end = i + 1 < slice_starts_.size() ? slice_starts_[i + 1] : kept_.size();
      if (end <= run_from_ && end > slice_starts_[i]) continue;
      LogSlice slice = std::move(run_.slices[i]);
      slice.first_record = run_from_ > slice_starts_[i] ? run_from_ - slice_starts_[i] : 0;
      slices.push_back(std::move(slice));
    }
    run_.slices = std::move(slices);
  }

 private:
  bool Pairs(const KeptRecord& kept, std::size_t hash) const {
    if (!kept.pairs) return false;
    if (kept.line_hash == hash) return true;
    for (std::uint32_t k = 0; k < kept.more_count; ++k) {
      if (more_[kept.more_at + k] == hash) return true;
    }
    return false;
  }

  // Each record without its line must be the last of its folder; the last
  // record of the files may be one cut short.
  void FinishAnyOrder() {
    if (!unclear_.empty()) return;
    std::unordered_set<std::size_t> later_folders;
    for (std::size_t k = kept_.size(); k-- > 0;) {
      const KeptRecord& kept = kept_[k];
      const bool last_of_folder = later_folders.insert(kept.folder_hash).second;
      const bool allowed = kept.pairs ? last_of_folder : k + 1 == kept_.size();
      if (!kept.paired && !allowed) {
        Unclear("the processing record at " + LineText(run_.slices[kept.slice].path, kept.line) +
                " has no line in the general log");
        return;
      }
    }
  }

  // The records' line hashes, sorted, with the record of each: a line finds
  // its records by binary search (made at the first line).
  struct HashedRecord {
    std::size_t hash;
    std::uint32_t record;
    friend bool operator<(const HashedRecord& a, const HashedRecord& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
    }
  };
  void IndexRecords() {
    by_hash_.reserve(kept_.size() + more_.size());
    for (std::size_t k = 0; k < kept_.size(); ++k) {
      const KeptRecord& kept = kept_[k];
      if (!kept.pairs) continue;
      const auto record = static_cast<std::uint32_t>(k);
      by_hash_.push_back({kept.line_hash, record});
      for (std::uint32_t m = 0; m < kept.more_count; ++m) {
        by_hash_.push_back({more_[kept.more_at + m], record});
      }
    }
    std::sort(by_hash_.begin(), by_hash_.end());
    indexed_ = true;
  }

  // Pairs `line` with the first record not paired yet that it may pair
  // with; its end's length (" - FAIL") then, or nothing.
  std::optional<std::size_t> PairAnywhere(std::u16string_view line) {
    if (!indexed_) IndexRecords();
    const std::size_t hash = HashOf(line);
    auto at = std::lower_bound(by_hash_.begin(), by_hash_.end(), HashedRecord{hash, 0});
    for (; at != by_hash_.end() && at->hash == hash; ++at) {
      KeptRecord& kept = kept_[at->record];
      if (kept.paired) continue;
      kept.paired = true;
      return kept.end_length;
    }
    return std::nullopt;
  }

  // One activity line of a run alone in its block.
  void PairLineAnyOrder(const std::u16string& path, const LogRecord& record,
                        const RunLines& lines) {
    const std::u16string_view line = record.Message();
    if (const std::optional<std::size_t> end = PairAnywhere(line)) {
      const std::u16string_view file = line.substr(0, line.size() - *end);
      if (!folders_seen_.contains(HashOf(FolderOf(file)))) {
        Unclear("the line at " + LineText(path, record.line) +
                " is not in the folder of any folder line before it");
      }
      return;
    }
    if (EndsWithDelimiter(line)) {
      folders_seen_.insert(HashOf(line));
    } else if (!IsCountLine(line, lines) && !IsRunLine(line, lines) && !record.cut_short) {
      Unclear("the line at " + LineText(path, record.line) +
              " has no record in the processing log");
    }
  }

  // A run's line that stands for no file: an earlier run's start, a stop, a
  // lost record, a folder not entered.
  static bool IsRunLine(std::u16string_view line, const RunLines& lines) {
    return line == lines.start || line == lines.stop || line.starts_with(lines.lost) ||
           (line.ends_with(u" - FAIL") && EndsWithDelimiter(line.substr(0, line.size() - 7)));
  }

  // One activity line of the run's block: a file's line pairs with the
  // next record and lies in the folder whose line came last.
  void PairLine(const std::u16string& path, const LogRecord& record, const RunLines& lines) {
    if (!IsActivityLine(record)) return;
    if (record.TrimmedFunctionName() != sender_) {
      Unclear("another program wrote " + LineText(path, record.line) + " among the run's lines");
      return;
    }
    if (any_order_) {
      PairLineAnyOrder(path, record, lines);
      return;
    }
    const std::u16string_view line = record.Message();
    if (paired_ < kept_.size() && Pairs(kept_[paired_], HashOf(line))) {
      const std::u16string_view file = line.substr(0, line.size() - kept_[paired_].end_length);
      if (folder_.empty() || FolderOf(file) != folder_) {
        Unclear("the line at " + LineText(path, record.line) +
                " is not in the folder whose line came before it");
        return;
      }
      ++paired_;
      return;
    }
    if (EndsWithDelimiter(line)) {
      folder_ = line;  // a folder's first line
    } else if (IsCountLine(line, lines)) {
      folder_.clear();  // a folder's last line
    } else if (IsRunLine(line, lines)) {
    } else if (!record.cut_short) {
      Unclear("the line at " + LineText(path, record.line) +
              " has no record in the processing log");
    }
  }

  LastRun& run_;
  const std::u16string sender_;
  const bool any_order_;
  std::vector<HashedRecord> by_hash_;
  bool indexed_ = false;
  std::unordered_set<std::size_t> folders_seen_;  // hashes of the folder lines so far
  std::vector<KeptRecord> kept_;                  // the processing records of the run's blocks
  std::vector<std::size_t> more_;                 // their further line hashes
  std::vector<std::size_t> slice_starts_;         // where each slice's records begin in kept_
  std::size_t paired_ = 0;                        // how many of them have their line
  std::size_t run_from_ = 0;                      // the first of the run's own
  std::u16string folder_;                         // the folder whose files' lines come now
  std::u16string buffer_;  // a line made from a record, kept from record to record
  std::string unclear_;
};

// The last start under a header block of a general file.
struct Start {
  int block = -1;
  int line = 0;
  LogStamp stamp;
  std::u16string sender;
  bool first_of_block = true;  // no other start before it in its block
};

std::optional<Start> FindLastStart(const std::u16string& path, const RunLines& lines, int& pid) {
  std::optional<Start> last;
  VisitDayFile(path, [&](const LogRecord& record, const std::vector<LogHeader>& headers) {
    if (record.block < 0 || !IsActivityLine(record) || record.cut_short ||
        record.Message() != lines.start) {
      return;
    }
    const bool first = !last || last->block != record.block;
    last = Start{record.block, record.line, record.stamp,
                 std::u16string(record.TrimmedFunctionName()), first};
    pid = headers[record.block].pid;
  });
  return last;
}

// Whether a day file holds a processing record or an activity line.
bool HoldsRunRecords(const std::u16string& path) {
  bool holds = false;
  VisitDayFile(path, [&](const LogRecord& record, const std::vector<LogHeader>&) {
    holds = holds || IsActivityLine(record);
  });
  return holds;
}

}  // namespace

LastRunSearch FindLastRun(const std::u16string& log_folder) {
  const std::u16string folder = platform::WithTrailingDelimiter(log_folder);
  const std::optional<std::map<std::int64_t, DayFiles>> days = ListDayFiles(folder);
  if (!days) return {};
  const RunLines lines;
  for (auto day = days->rbegin(); day != days->rend(); ++day) {
    if (day->second.general.empty()) continue;
    LastRun run;
    const std::optional<Start> start = FindLastStart(day->second.general, lines, run.pid);
    if (!start) continue;
    run.date = day->second.date;
    run.start = start->stamp;
    run.general_log = day->second.general;

    RunRecords records(run, start->sender, start->first_of_block);
    if (!day->second.processing.empty()) records.TakeProcessing(day->second.processing, false);
    // Past midnight the run goes on in the next day's files, under the
    // first block of its process there; no later day may hold records.
    const auto next = days->find(day->first + 1);
    if (next != days->end() && !next->second.processing.empty()) {
      records.TakeProcessing(next->second.processing, true);
    }
    records.PairLines(day->second.general, start->block, start->line, lines);
    if (next != days->end() && !next->second.general.empty()) {
      records.PairLines(next->second.general, -1, 0, lines);
    }
    for (auto later = days->upper_bound(day->first + 1); later != days->end(); ++later) {
      for (const std::u16string* path : {&later->second.processing, &later->second.general}) {
        if (!path->empty() && HoldsRunRecords(*path)) {
          records.Unclear(platform::ToNative(*path) +
                          ", a later day file, holds records but no start of a run");
        }
      }
    }
    records.Finish();
    LastRunSearch search;
    if (records.unclear().empty()) {
      search.run = std::move(run);
    } else {
      search.unclear = records.unclear();
    }
    return search;
  }
  return {};
}

}  // namespace morwick
