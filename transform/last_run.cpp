// FindLastRun: the day files of a log folder, newest first, until one holds
// the start of a run. The start line is looked for as the log wrote it: in
// a code page without Hangul it reads "????", which no other activity line
// of a run is (the folder and file lines are full paths, the count lines
// begin with a number, the stop line ends with "!!!").
#include <algorithm>
#include <string>
#include <vector>

#include "log/civil_date.h"
#include "platform/dir_enum.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/last_run.h"

namespace morwick {
namespace {

constexpr std::u16string_view kStartLine = u"작업시작";
constexpr std::u16string_view kProcessingSuffix = u"처리결과";
constexpr std::u16string_view kLogExtension = u".Log";
constexpr std::size_t kDateLength = 10;  // "YYYY-MM-DD"

// The date of a day file's name "YYYY-MM-DD<suffix>.Log", or nothing.
std::optional<CivilDate> DayFileDate(std::u16string_view name, std::u16string_view suffix) {
  if (name.size() != kDateLength + suffix.size() + kLogExtension.size() ||
      name.substr(kDateLength, suffix.size()) != suffix || !name.ends_with(kLogExtension)) {
    return std::nullopt;
  }
  int fields[3] = {0, 0, 0};
  int field = 0;
  for (std::size_t k = 0; k < kDateLength; ++k) {
    const char16_t c = name[k];
    if (k == 4 || k == 7) {
      if (c != u'-') return std::nullopt;
      ++field;
    } else if (c < u'0' || c > u'9') {
      return std::nullopt;
    } else {
      fields[field] = fields[field] * 10 + (c - u'0');
    }
  }
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31) return std::nullopt;
  return CivilDate{fields[0], fields[1], fields[2]};
}

std::int64_t DayNumber(const CivilDate& date) {
  return DaysFromCivil(date.year, date.month, date.day);
}

bool IsStart(const LogRecord& record, const std::u16string& start_line) {
  return record.layout != RecordLayout::kOther && record.level == u'I' && !record.cut_short &&
         record.Message() == start_line;
}

bool IsMoveRecord(const LogRecord& record) {
  return record.layout == RecordLayout::kWithFunctionName && record.level == u'I' &&
         record.TrimmedFunctionName() == u"SUCC";
}

// Whether the plan would hear of the record: a move record, or one cut
// short before it could tell.
bool CountsAsMove(const LogRecord& record) {
  return IsMoveRecord(record) ||
         (record.cut_short && (record.layout != RecordLayout::kWithFunctionName ||
                               record.TrimmedFunctionName() == u"SUCC"));
}

// The run's moves in one processing file: those under a block of its
// process, stamped at or after `from` (milliseconds of the day).
void TakeMoves(LastRun& run, const std::u16string& path, int from) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return;
  bool taken = false;
  std::vector<LogHeader> headers;
  ReadLog(bytes, headers, [&](LogRecord&& record) {
    if (!CountsAsMove(record) || record.block < 0) return;
    const int at = record.stamp.MillisecondOfDay();
    if (at < from) return;
    if (headers[record.block].pid != run.pid) {
      ++run.left_out;
      return;
    }
    if (const std::optional<RecordedMove> move = SplitMoveMessage(record.Message())) {
      if (std::find(run.folders.begin(), run.folders.end(), move->folder) == run.folders.end()) {
        run.folders.push_back(move->folder);
      }
    }
    run.records.push_back(SourcedRecord{path, std::move(record)});
    taken = true;
  });
  if (taken) run.processing_logs.push_back(path);
}

}  // namespace

std::optional<LastRun> FindLastRun(const std::u16string& log_folder) {
  const std::u16string folder = platform::WithTrailingDelimiter(log_folder);
  std::vector<std::pair<CivilDate, std::u16string>> general;  // (date, name)
  std::vector<std::int64_t> processing_days;
  {
    platform::DirEnumerator entries(folder, u"*.Log");
    if (!entries.is_open()) return std::nullopt;
    platform::DirEntry entry;
    while (entries.Next(entry)) {
      if (entry.directory) continue;
      if (const auto date = DayFileDate(entry.name, u"")) {
        general.emplace_back(*date, entry.name);
      } else if (const auto processing = DayFileDate(entry.name, kProcessingSuffix)) {
        processing_days.push_back(DayNumber(*processing));
      }
    }
  }
  std::sort(general.begin(), general.end(),
            [](const auto& a, const auto& b) { return DayNumber(a.first) > DayNumber(b.first); });
  const std::u16string start_line =
      platform::FromLogEncoding(platform::ToLogEncoding(std::u16string(kStartLine)));

  for (const auto& [date, name] : general) {
    std::string bytes;
    if (!platform::ReadWholeFile(folder + name, bytes)) continue;
    const LogContent content = ReadLog(bytes);
    // The last start under a header block: no start of any process follows
    // it, so its moves run to the end of the day's file.
    const auto last = std::find_if(
        content.records.rbegin(), content.records.rend(),
        [&](const LogRecord& record) { return record.block >= 0 && IsStart(record, start_line); });
    if (last == content.records.rend()) continue;

    LastRun run;
    run.date = name.substr(0, kDateLength);
    run.start = last->stamp;
    run.pid = content.headers[last->block].pid;
    run.general_log = folder + name;
    const std::u16string processing_name = name.substr(0, kDateLength) +
                                           std::u16string(kProcessingSuffix) +
                                           std::u16string(kLogExtension);
    TakeMoves(run, folder + processing_name, run.start.MillisecondOfDay());
    // Past midnight: the next day's file, whose general log starts no run
    // (or it would be the newest with a start).
    const std::int64_t next_day = DayNumber(date) + 1;
    if (std::find(processing_days.begin(), processing_days.end(), next_day) !=
        processing_days.end()) {
      const std::u16string next_name = FormatIsoDate(CivilFromDays(next_day)) +
                                       std::u16string(kProcessingSuffix) +
                                       std::u16string(kLogExtension);
      TakeMoves(run, folder + next_name, 0);
    }
    return run;
  }
  return std::nullopt;
}

}  // namespace morwick
