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
#include <map>
#include <string>
#include <vector>

#include "log/civil_date.h"
#include "log/day_log_names.h"
#include "platform/dir_enum.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick {
namespace {

constexpr std::u16string_view kStartLine = u"작업시작";
constexpr std::u16string_view kStopLine = u"작업중지!!!";
constexpr std::u16string_view kLostRecordLine = u"로그기록실패!!! ";
constexpr std::u16string_view kCountLineEnds[] = {u"건 변형처리", u"건 복원처리", u"건 되돌림처리"};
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

bool IsMoveRecord(const LogRecord& record) {
  return record.layout == RecordLayout::kWithFunctionName && record.level == u'I' &&
         record.TrimmedFunctionName() == kMovedTag;
}

// Whether the plan would hear of the record: a move record, or one cut
// short before it could tell.
bool CountsAsMove(const LogRecord& record) {
  return IsMoveRecord(record) ||
         (record.cut_short && (record.layout != RecordLayout::kWithFunctionName ||
                               record.TrimmedFunctionName() == kMovedTag));
}

// The file path of the activity line a processing record goes with, when
// `line` is that line.
bool IsLineOf(const LogRecord& record, std::u16string_view line, std::u16string_view& path) {
  if (record.cut_short || record.layout != RecordLayout::kWithFunctionName ||
      record.level != u'I') {
    return false;
  }
  const std::u16string_view name = record.TrimmedFunctionName();
  const std::u16string_view message = record.Message();
  if (name == kMovedTag) {
    path = line;
    return message.size() > line.size() + kMovedArrow.size() + 1 && message.front() == u'[' &&
           message.back() == u']' && message.substr(1, line.size()) == line &&
           message.substr(1 + line.size(), kMovedArrow.size()) == kMovedArrow;
  }
  const std::u16string_view end = name == kMoveFailedTag ? std::u16string_view(u" - FAIL")
                                  : name == kSkippedTag  ? std::u16string_view(u" - SKIP")
                                                          : std::u16string_view();
  if (end.empty() || line.size() != message.size() + end.size() || !line.starts_with(message) ||
      !line.ends_with(end)) {
    return false;
  }
  path = message;
  return true;
}

std::string LineText(const std::u16string& path, int line) {
  return platform::ToNative(path) + ":" + std::to_string(line);
}

// The run's records, gathered file by file and paired with its lines.
class RunRecords {
 public:
  RunRecords(LastRun& run, std::u16string sender) : run_(run), sender_(std::move(sender)) {}

  const std::string& unclear() const { return unclear_; }
  void Unclear(std::string why) {
    if (unclear_.empty()) unclear_ = std::move(why);
  }

  // The processing records under one block of `pid` in the file at `path`:
  // its last such block, or its first (`first`); records under any other
  // block after it (or, for `first`, anywhere else) leave the run unclear.
  void TakeProcessing(const std::u16string& path, bool first) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
      Unclear("cannot read " + platform::ToNative(path));
      return;
    }
    std::vector<LogHeader> headers;
    std::vector<std::pair<int, LogRecord>> taken;  // (block, record)
    std::vector<int> counts;                       // records per block
    ReadLog(bytes, headers, [&](LogRecord&& record) {
      if (record.block < 0) return;
      counts.resize(headers.size());
      ++counts[record.block];
      if (headers[record.block].pid == run_.pid) taken.emplace_back(record.block, std::move(record));
    });
    counts.resize(headers.size());
    int chosen = -1;
    for (int block = 0; block < static_cast<int>(headers.size()); ++block) {
      if (headers[block].pid != run_.pid) continue;
      chosen = block;
      if (first) break;
    }
    for (int block = first ? 0 : chosen + 1; block < static_cast<int>(headers.size()); ++block) {
      if (block != chosen && counts[block] > 0) {
        Unclear("another program recorded in " + LineText(path, headers[block].line) +
                " while or after the run ran");
        return;
      }
    }
    for (auto& [block, record] : taken) {
      if (block == chosen) records_.push_back(SourcedRecord{path, std::move(record)});
    }
  }

  // The activity lines of the general file at `path` under its block
  // `block` (or, for -1, its first block of the run's pid), each paired
  // with the next record; `start_line` is the line of the run's start in
  // it, or 0. Activity lines under any later block leave the run unclear.
  void PairLines(const std::u16string& path, int block, int start_line, const RunLines& lines) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
      Unclear("cannot read " + platform::ToNative(path));
      return;
    }
    std::vector<LogHeader> headers;
    ReadLog(bytes, headers, [&](LogRecord&& record) {
      if (!unclear_.empty() || record.block < 0) return;
      if (block < 0 && headers[record.block].pid == run_.pid) block = record.block;
      if (record.block < block && block >= 0) return;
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
  }

  // Every record paired but the last, which a kill may have left without
  // its line; the run's own records into `run`.
  void Finish() {
    if (unclear_.empty() && records_.size() > paired_ + 1) {
      Unclear("the processing record at " +
              LineText(records_[paired_].source, records_[paired_].record.line) +
              " has no line in the general log");
    }
    if (!unclear_.empty()) return;
    for (std::size_t k = run_from_; k < records_.size(); ++k) {
      SourcedRecord& sourced = records_[k];
      if (!CountsAsMove(sourced.record)) continue;
      if (std::find(run_.processing_logs.begin(), run_.processing_logs.end(), sourced.source) ==
          run_.processing_logs.end()) {
        run_.processing_logs.push_back(sourced.source);
      }
      if (const std::optional<RecordedMove> move = SplitMoveMessage(sourced.record.Message())) {
        if (std::find(run_.folders.begin(), run_.folders.end(), move->folder) ==
            run_.folders.end()) {
          run_.folders.push_back(move->folder);
        }
      }
      run_.records.push_back(std::move(sourced));
    }
  }

 private:
  // One activity line of the run's block: a file's line pairs with the
  // next record and lies in the folder whose line came last.
  void PairLine(const std::u16string& path, const LogRecord& record, const RunLines& lines) {
    if (!IsActivityLine(record)) return;
    if (record.TrimmedFunctionName() != sender_) {
      Unclear("another program wrote " + LineText(path, record.line) + " among the run's lines");
      return;
    }
    const std::u16string_view line = record.Message();
    std::u16string_view file;
    if (paired_ < records_.size() && IsLineOf(records_[paired_].record, line, file)) {
      const std::size_t name_at = platform::FileNameStart(file);
      if (folder_.empty() || file.substr(0, name_at) != folder_) {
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
    } else if (line == lines.start || line == lines.stop || line.starts_with(lines.lost) ||
               (line.ends_with(u" - FAIL") &&
                EndsWithDelimiter(line.substr(0, line.size() - 7)))) {
      // An earlier run's start, a stop, a lost record, a folder not entered.
    } else if (!record.cut_short) {
      Unclear("the line at " + LineText(path, record.line) +
              " has no record in the processing log");
    }
  }

  LastRun& run_;
  const std::u16string sender_;
  std::vector<SourcedRecord> records_;  // the processing records of the run's blocks
  std::size_t paired_ = 0;              // how many of them have their line
  std::size_t run_from_ = 0;            // the first of the run's own
  std::u16string folder_;               // the folder whose files' lines come now
  std::string unclear_;
};

// The last start under a header block of a general file.
struct Start {
  int block = -1;
  int line = 0;
  LogStamp stamp;
  std::u16string sender;
};

std::optional<Start> FindLastStart(const std::u16string& path, const RunLines& lines, int& pid) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return std::nullopt;
  std::optional<Start> last;
  std::vector<LogHeader> headers;
  ReadLog(bytes, headers, [&](LogRecord&& record) {
    if (record.block < 0 || !IsActivityLine(record) || record.cut_short ||
        record.Message() != lines.start) {
      return;
    }
    last = Start{record.block, record.line, record.stamp,
                 std::u16string(record.TrimmedFunctionName())};
    pid = headers[record.block].pid;
  });
  return last;
}

// Whether a day file holds a processing record or an activity line.
bool HoldsRunRecords(const std::u16string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  bool holds = false;
  std::vector<LogHeader> headers;
  ReadLog(bytes, headers, [&](LogRecord&& record) { holds = holds || IsActivityLine(record); });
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

    RunRecords records(run, start->sender);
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
