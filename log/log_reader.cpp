// Reading a day file back, line by line.
//
// The bytes are cut at CR LF before they are decoded: CR and LF are ASCII in
// every log encoding, and no multi-byte character of one (UTF-8, or an ANSI
// code page's lead and trail bytes, which start at 0x40) holds either, so a
// cut there never splits a character, and each line decodes on its own.
// Only the record in hand is kept, so that the record-by-record reader holds
// one record at a time however large the file.
#include "log/log_reader.h"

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

// One physical line: its bytes without the CR LF, whether a CR LF ended
// it, and the number of its first line as `grep -n` counts.
struct PhysicalLine {
  std::string_view bytes;
  bool ended = false;
  int number = 0;
};

class LineCutter {
 public:
  explicit LineCutter(std::string_view bytes) : bytes_(bytes) {}

  bool Next(PhysicalLine& line) {
    if (pos_ >= bytes_.size()) return false;
    const std::size_t end = bytes_.find("\r\n", pos_);
    line.number = number_;
    line.ended = end != std::string_view::npos;
    line.bytes = bytes_.substr(pos_, (line.ended ? end : bytes_.size()) - pos_);
    for (const char c : line.bytes) {
      if (c == '\n') ++number_;
    }
    if (line.ended) ++number_;
    pos_ = line.ended ? end + 2 : bytes_.size();
    return true;
  }

  // The line after the one last given, without taking it.
  bool Peek(PhysicalLine& line) const {
    LineCutter ahead = *this;
    return ahead.Next(line);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  int number_ = 1;
};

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

void ReadLog(std::string_view bytes, std::vector<LogHeader>& headers,
             const std::function<void(LogRecord&&)>& visit) {
  LineCutter lines(bytes);
  LogRecord record;
  bool in_record = false;
  bool record_ended = true;  // whether the record's last line had its CR LF
  const auto finish = [&] {
    if (!in_record) return;
    record.cut_short = !record_ended;
    visit(std::move(record));
    in_record = false;
  };
  const auto start = [&](const PhysicalLine& line, std::u16string text) {
    finish();
    record = LogRecord{};
    record.line = line.number;
    record.block = static_cast<int>(headers.size()) - 1;
    record.text = std::move(text);
    in_record = true;
  };

  PhysicalLine line;
  while (lines.Next(line)) {
    std::u16string text = platform::FromLogEncoding(line.bytes);
    if (IsStarLine(text)) {
      PhysicalLine next;
      if (lines.Peek(next)) {
        if (std::optional<LogHeader> header =
                ParseHeaderLine(platform::FromLogEncoding(next.bytes))) {
          finish();
          header->line = line.number;
          headers.push_back(std::move(*header));
          lines.Next(next);
          continue;
        }
      }
    }
    std::size_t stamp_length = 0;
    if (const std::optional<LogStamp> stamp = ParseStamp(text, stamp_length)) {
      start(line, std::move(text));
      record.stamp = *stamp;
      LayOutRecord(record, stamp_length);
    } else if (!line.ended && IsCutStamp(text)) {
      start(line, std::move(text));
      LayOutRecord(record, record.text.size());
    } else if (in_record) {
      record.text.append(u"\r\n").append(text);
    }
    // A line before the first record that begins none belongs to nothing.
    record_ended = line.ended;
  }
  finish();
}

LogContent ReadLog(std::string_view bytes) {
  LogContent content;
  ReadLog(bytes, content.headers,
          [&](LogRecord&& record) { content.records.push_back(std::move(record)); });
  return content;
}

}  // namespace morwick
