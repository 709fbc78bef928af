// Reading a day file back, line by line.
//
// The bytes are cut at CR LF before they are decoded: CR and LF are ASCII in
// every log encoding, and no multi-byte character of one (UTF-8, or an ANSI
// code page's lead and trail bytes, which start at 0x40) holds either, so a
// cut there never splits a character, and each line decodes on its own.
// Only the record in hand is kept, and the bytes are read a buffer at a
// time, so that the record-by-record reader holds one record at a time
// however large the file.
#include "log/log_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "platform/text.h"

namespace morwick {
namespace {

constexpr std::size_t kHeaderStars = 88;
constexpr std::size_t kFunctionNameWidth = 20;
// The longest time separator a regional setting can give (LOCALE_STIME
// holds up to four characters with its closing NUL).
constexpr std::size_t kMaxSeparator = 3;
constexpr std::u16string_view kApplicationLog = u" Application Log(Pid:";
constexpr std::u16string_view kVersion = u")(Ver ";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The two digits at `at`, or -1.
int TwoDigits(std::u16string_view line, std::size_t at) {
  if (at + 2 > line.size() || !IsDigit(line[at]) || !IsDigit(line[at + 1])) return -1;
  return (line[at] - u'0') * 10 + (line[at + 1] - u'0');
}

// A separator between the stamp's numbers: a few characters, none a digit,
// a bracket or a blank.
std::size_t SeparatorLength(std::u16string_view line, std::size_t at) {
  std::size_t length = 0;
  while (at + length < line.size() && length <= kMaxSeparator) {
    const char16_t c = line[at + length];
    if (IsDigit(c) || c == u'[' || c == u']' || c == u' ') break;
    ++length;
  }
  return length <= kMaxSeparator ? length : 0;
}

// The stamp "[HH:NN:SS ZZZ]" at the start of `line`, and the length it
// takes; nothing when the line does not begin with one.
std::optional<LogStamp> ParseStamp(std::u16string_view line, std::size_t& length) {
  if (line.empty() || line[0] != u'[') return std::nullopt;
  LogStamp stamp;
  std::size_t at = 1;
  stamp.hour = TwoDigits(line, at);
  at += 2;
  const std::size_t separator = SeparatorLength(line, at);
  if (stamp.hour < 0 || stamp.hour > 23 || separator == 0) return std::nullopt;
  const std::u16string_view first = line.substr(at, separator);
  at += separator;
  stamp.minute = TwoDigits(line, at);
  at += 2;
  if (stamp.minute < 0 || stamp.minute > 59 || line.substr(at, separator) != first) {
    return std::nullopt;
  }
  at += separator;
  stamp.second = TwoDigits(line, at);
  at += 2;
  if (stamp.second < 0 || stamp.second > 59) return std::nullopt;
  if (at + 5 > line.size() || line[at] != u' ' || !IsDigit(line[at + 1]) ||
      !IsDigit(line[at + 2]) || !IsDigit(line[at + 3]) || line[at + 4] != u']') {
    return std::nullopt;
  }
  stamp.millisecond =
      (line[at + 1] - u'0') * 100 + (line[at + 2] - u'0') * 10 + (line[at + 3] - u'0');
  length = at + 5;
  return stamp;
}

// The start of a stamp that the end of the file cut: "[", then digits,
// blanks and separators, shorter than a whole stamp.
bool IsCutStamp(std::u16string_view line) {
  // "[HH:NN:SS ZZZ]" with the longest separators.
  constexpr std::size_t kLongestStamp = 14 + 2 * (kMaxSeparator - 1);
  return !line.empty() && line[0] == u'[' && line.size() < kLongestStamp &&
         line.find_first_of(u"[]", 1) == std::u16string_view::npos;
}

bool IsStarLine(std::u16string_view line) {
  return line.size() == kHeaderStars && line.find_first_not_of(u'*') == std::u16string_view::npos;
}

// "[stamp] Application Log(Pid:N)(Ver V)": the header block's second line.
std::optional<LogHeader> ParseHeaderLine(std::u16string_view line) {
  std::size_t at = 0;
  const std::optional<LogStamp> stamp = ParseStamp(line, at);
  if (!stamp || line.substr(at, kApplicationLog.size()) != kApplicationLog) return std::nullopt;
  at += kApplicationLog.size();
  LogHeader header;
  header.stamp = *stamp;
  bool negative = false;
  if (at < line.size() && line[at] == u'-') {
    negative = true;
    ++at;
  }
  const std::size_t digits_at = at;
  long long pid = 0;
  while (at < line.size() && IsDigit(line[at]) && at - digits_at < 10) {
    pid = pid * 10 + (line[at++] - u'0');
  }
  if (at == digits_at || line.substr(at, kVersion.size()) != kVersion || line.back() != u')') {
    return std::nullopt;
  }
  at += kVersion.size();
  if (at > line.size() - 1) return std::nullopt;
  header.pid = static_cast<int>(negative ? -pid : pid);
  header.version = std::u16string(line.substr(at, line.size() - 1 - at));
  return header;
}

// The record's layout, from its first line.
void LayOutRecord(LogRecord& record, std::size_t stamp_length) {
  const std::u16string_view line = record.text;
  if (stamp_length + 1 < line.size() && line[stamp_length + 1] == u':') {
    record.level = line[stamp_length];
    const std::size_t field_at = stamp_length + 2;
    const std::size_t field_end = field_at + kFunctionNameWidth;
    if (field_end < line.size() && line[field_end] == u':') {
      record.layout = RecordLayout::kWithFunctionName;
      record.field_at = field_at;
      record.message_at = field_end + 1;
    } else {
      record.layout = RecordLayout::kWithoutFunctionName;
      record.field_at = field_at;
      record.message_at = field_at;
    }
  } else {
    record.layout = RecordLayout::kOther;
    record.level = 0;
    record.field_at = stamp_length;
    record.message_at = stamp_length;
  }
}

// One physical line: its bytes without the CR LF (only the first
// `max_line_bytes` of a longer one), whether a CR LF ended it, and the
// number of its first line as `grep -n` counts.
struct PhysicalLine {
  std::string bytes;
  bool ended = false;
  bool truncated = false;  // longer than the bytes kept
  int number = 0;
};

// Cuts the source's bytes at CR LF, a buffer's worth at a time.
class LineCutter {
 public:
  LineCutter(LogByteSource& source, std::size_t max_line_bytes)
      : source_(source), max_line_bytes_(max_line_bytes), buffer_(source.BufferSize()) {}

  bool Next(PhysicalLine& line) {
    if (has_ahead_) {
      std::swap(line, ahead_);
      has_ahead_ = false;
      return true;
    }
    return Cut(line);
  }

  // The line after the one last given, without taking it.
  const PhysicalLine* Peek() {
    if (!has_ahead_) has_ahead_ = Cut(ahead_);
    return has_ahead_ ? &ahead_ : nullptr;
  }

  bool failed() const { return failed_; }

 private:
  // Reads more after what is left in the buffer; false at the end.
  bool Fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
      std::copy(buffer_.begin() + begin_, buffer_.begin() + end_, buffer_.begin());
      end_ -= begin_;
      begin_ = 0;
    }
    const std::ptrdiff_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
      at_end_ = true;
      failed_ = got < 0;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }

  // Takes `count` bytes of the buffer into the line.
  void Take(PhysicalLine& line, std::size_t count) {
    const char* const from = buffer_.data() + begin_;
    number_ += static_cast<int>(std::count(from, from + count, '\n'));
    const std::size_t room = max_line_bytes_ - line.bytes.size();
    if (count > room) line.truncated = true;
    line.bytes.append(from, std::min(count, room));
    begin_ += count;
  }

  bool Cut(PhysicalLine& line) {
    line.bytes.clear();
    line.ended = false;
    line.truncated = false;
    line.number = number_;
    bool any = false;
    for (;;) {
      if (end_ - begin_ < 2 && !Fill()) break;
      any = true;
      const char* const from = buffer_.data() + begin_;
      const std::size_t size = end_ - begin_;
      const std::size_t cr = std::string_view(from, size).find("\r\n");
      if (cr != std::string_view::npos) {
        Take(line, cr);
        begin_ += 2;
        line.ended = true;
        ++number_;
        return true;
      }
      // All but a last CR, which may begin the next piece's CR LF.
      Take(line, from[size - 1] == '\r' ? size - 1 : size);
    }
    if (begin_ < end_) {  // one byte left at the end: a CR
      any = true;
      Take(line, end_ - begin_);
    }
    return any;
  }

  LogByteSource& source_;
  const std::size_t max_line_bytes_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  int number_ = 1;
  PhysicalLine ahead_;
  bool has_ahead_ = false;
};

// Gives visit-by-function callers the headers in their vector.
class FunctionVisitor : public LogVisitor {
 public:
  FunctionVisitor(std::vector<LogHeader>& headers, const std::function<void(LogRecord&&)>& visit)
      : headers_(headers), visit_(visit) {}
  void Header(LogHeader&& header) override { headers_.push_back(std::move(header)); }
  void Record(LogRecord&& record) override { visit_(std::move(record)); }

 private:
  std::vector<LogHeader>& headers_;
  const std::function<void(LogRecord&&)>& visit_;
};

constexpr std::size_t kLeastRecordUnits = 64;

}  // namespace

std::u16string_view LogRecord::FunctionName() const {
  if (layout != RecordLayout::kWithFunctionName) return {};
  return std::u16string_view(text).substr(field_at, kFunctionNameWidth);
}

std::u16string_view LogRecord::TrimmedFunctionName() const {
  std::u16string_view name = FunctionName();
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  return name;
}

std::u16string_view LogRecord::Message() const {
  return std::u16string_view(text).substr(message_at);
}

std::ptrdiff_t LogBytesSource::Read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size());
  std::copy_n(bytes_.data(), count, buffer);
  bytes_.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

std::size_t LogBytesSource::BufferSize() const {
  return std::clamp(bytes_.size(), std::size_t{64}, LogByteSource::BufferSize());
}

bool ReadLog(LogByteSource& source, LogVisitor& visitor, const LogReadLimits& limits) {
  const std::size_t max_units = std::max(limits.max_record_units, kLeastRecordUnits);
  // Room for any line of at most `max_units` units, and a byte more, so
  // that a longer one shows.
  const std::size_t max_line_bytes =
      max_units > std::numeric_limits<std::size_t>::max() / platform::kMaxEncodedBytesPerUnit - 1
          ? std::numeric_limits<std::size_t>::max()
          : max_units * platform::kMaxEncodedBytesPerUnit + 1;
  LineCutter lines(source, max_line_bytes);
  LogRecord record;
  int header_count = 0;
  bool in_record = false;
  bool record_ended = true;  // whether the record's last line had its CR LF
  const auto finish = [&] {
    if (!in_record) return;
    record.cut_short = !record_ended;
    visitor.Record(std::move(record));
    in_record = false;
  };
  // Keeps the record within its bound.
  const auto bound = [&](bool truncated) {
    if (!truncated && record.text.size() <= max_units) return;
    record.too_long = true;
    if (record.text.size() > max_units) record.text.resize(max_units);
  };
  const auto start = [&](const PhysicalLine& line, std::u16string text) {
    finish();
    record = LogRecord{};
    record.line = line.number;
    record.block = header_count - 1;
    record.text = std::move(text);
    in_record = true;
  };

  PhysicalLine line;
  while (lines.Next(line)) {
    std::u16string text = platform::FromLogEncoding(line.bytes);
    if (IsStarLine(text) && !line.truncated) {
      const PhysicalLine* next = lines.Peek();
      if (next != nullptr && !next->truncated) {
        if (std::optional<LogHeader> header =
                ParseHeaderLine(platform::FromLogEncoding(next->bytes))) {
          finish();
          header->line = line.number;
          visitor.Header(std::move(*header));
          ++header_count;
          PhysicalLine taken;
          lines.Next(taken);
          continue;
        }
      }
    }
    std::size_t stamp_length = 0;
    if (const std::optional<LogStamp> stamp = ParseStamp(text, stamp_length)) {
      start(line, std::move(text));
      record.stamp = *stamp;
      LayOutRecord(record, stamp_length);
      bound(line.truncated);
    } else if (!line.ended && IsCutStamp(text)) {
      start(line, std::move(text));
      LayOutRecord(record, record.text.size());
    } else if (in_record) {
      if (!record.too_long) {
        record.text.append(u"\r\n").append(text);
        bound(line.truncated);
      }
    } else {
      // A line before the first record that begins none belongs to nothing.
      visitor.StrayLine(line.number);
    }
    record_ended = line.ended;
  }
  finish();
  return !lines.failed();
}

void ReadLog(std::string_view bytes, std::vector<LogHeader>& headers,
             const std::function<void(LogRecord&&)>& visit) {
  LogBytesSource source(bytes);
  FunctionVisitor visitor(headers, visit);
  ReadLog(source, visitor);
}

LogContent ReadLog(std::string_view bytes) {
  LogContent content;
  ReadLog(bytes, content.headers,
          [&](LogRecord&& record) { content.records.push_back(std::move(record)); });
  return content;
}

}  // namespace morwick
