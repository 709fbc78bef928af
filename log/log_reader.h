// Reading a day file of TLogFile back: its header blocks and its records.
//
// A day file is a run of physical lines, each ended by CR LF. A header block
// is the line of 88 asterisks directly followed by the line
// "[stamp] Application Log(Pid:N)(Ver V)". A record begins with a line that
// begins with a time stamp "[HH:NN:SS ZZZ]" (the time separator is whatever
// the writer's regional settings gave, the same twice) and goes on over
// every following line that begins neither a record nor a header block: a
// message, a file name above all, may hold CR LF, a lone CR or a lone LF,
// and a record is read whole however many lines it spans. Only CR LF ends a
// physical line here; a lone CR or LF is a character of the line. Lines
// before the first record that are not part of a header block belong to no
// record and are skipped.
//
// What cannot be told from the layout: a message that holds CR LF followed
// by a stamp (or by a whole header block) reads as two records (or a record
// and a header block), exactly as it would to anyone reading the file; a
// reader of these records must judge each by its content. A record cut short
// where a later opening went on (the opening ends the unfinished line before
// its header block) reads as a whole record that happens to be short.
//
// A record the end of the file cut is marked cut short; one cut inside its
// very stamp is a cut-short record of its own (stamp 00:00:00 000, layout
// kOther), never a part of the record before it.
//
// Text: each line is decoded with platform::FromLogEncoding, so a record's
// text is the UTF-16 text its writer had wherever the log encoding held it
// (on POSIX, invalid UTF-8 bytes come back as their escapes).
//
// Files of any size: the reader that takes its bytes from a LogByteSource
// holds one record and one physical line at a time, and with
// LogReadLimits's bound no more of either than the bound, however long the
// record or the line in the file.
//
// Pure functions of the bytes; thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace morwick {

// The time a stamp shows.
struct LogStamp {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  // Milliseconds since midnight: stamps of one day file order by it.
  int MillisecondOfDay() const { return ((hour * 60 + minute) * 60 + second) * 1000 + millisecond; }
  friend bool operator==(const LogStamp&, const LogStamp&) = default;
};

struct LogHeader {
  int line = 0;  // the asterisk line's number, counted from 1 as `grep -n` counts
  LogStamp stamp;
  int pid = 0;
  std::u16string version;
};

enum class RecordLayout {
  kWithFunctionName,     // "[stamp]M:<20-unit field>:message"
  kWithoutFunctionName,  // "[stamp]M:message"
  kOther,                // stamped, but neither (a message line "[stamp] tag text", ...)
};

struct LogRecord {
  // The number of the record's first line, counted from 1 as `grep -n`
  // counts (every LF ends a line there, a lone one too).
  int line = 0;
  // Index in the file's headers of the header block above the record; -1
  // when none is.
  int block = -1;
  LogStamp stamp;
  RecordLayout layout = RecordLayout::kOther;
  // The level mark (" ", "E", "I", "D", or any other character another
  // writer put there); 0 for kOther.
  char16_t level = 0;
  // The whole record as read, from its stamp to the end of its last line,
  // its inner line ends kept, without the CR LF that ends it.
  std::u16string text;
  // The file ended before the record's CR LF.
  bool cut_short = false;
  // The record is longer than LogReadLimits::max_record_units: `text` holds
  // only its first that many units (its layout, field and level are read
  // from them).
  bool too_long = false;

  // The function-name field as written (20 units, padding kept); empty
  // unless kWithFunctionName.
  std::u16string_view FunctionName() const;
  // The field with its trailing blanks taken off ("SUCC").
  std::u16string_view TrimmedFunctionName() const;
  // What follows the level mark's ":" (and the field's ":"); for kOther,
  // everything after the stamp.
  std::u16string_view Message() const;

  // Where the field and the message begin in `text` (set by the reader).
  std::size_t field_at = 0;
  std::size_t message_at = 0;
};

struct LogContent {
  std::vector<LogHeader> headers;
  std::vector<LogRecord> records;
};

// Every header block and record of a day file's bytes, in file order.
LogContent ReadLog(std::string_view bytes);

// The same, one record at a time, for files too large to hold read whole:
// `headers` is filled as blocks are met, and `visit` gets each record as
// soon as it is read whole (its `block` indexes `headers` as filled so far).
void ReadLog(std::string_view bytes, std::vector<LogHeader>& headers,
             const std::function<void(LogRecord&&)>& visit);

// Where the reader below takes a day file's bytes from, a piece at a time.
class LogByteSource {
 public:
  virtual ~LogByteSource() = default;
  // Up to `size` more bytes into `buffer`: the number given, 0 at the end,
  // -1 when the bytes cannot be read.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
  // The size of the reader's buffer for this source: a file's reading takes
  // a megabyte at a time; a source that knows itself to be smaller needs no
  // more than its size.
  virtual std::size_t BufferSize() const { return std::size_t{1} << 20; }
};

// A day file read through platform::FileReader.
class LogFileSource : public LogByteSource {
 public:
  // Whether the file could be opened.
  bool Open(const std::u16string& path) { return file_.Open(path); }
  std::ptrdiff_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }

 private:
  platform::FileReader file_;
};

// Bytes already in memory.
class LogBytesSource : public LogByteSource {
 public:
  explicit LogBytesSource(std::string_view bytes) : bytes_(bytes) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override;
  std::size_t BufferSize() const override;

 private:
  std::string_view bytes_;
};

// What the reader tells as it reads, in file order.
class LogVisitor {
 public:
  virtual ~LogVisitor() = default;
  virtual void Header(LogHeader&& header) = 0;
  // `record.block` counts the headers told before it (-1: none).
  virtual void Record(LogRecord&& record) = 0;
  // A line before the file's first record that is no part of a header
  // block (it belongs to no record), by its number.
  virtual void StrayLine(int line) { (void)line; }
};

struct LogReadLimits {
  // The longest record kept whole, in UTF-16 units (inner CR LF counted):
  // a longer one is told with `too_long`, and its reading holds no more
  // than about this many units and three bytes a unit. At least 64.
  std::size_t max_record_units = std::numeric_limits<std::size_t>::max();
};

// Every header block and record of the source's bytes, told one at a time
// as each is read whole. False when the source could not be read to its
// end (what was read before was told).
bool ReadLog(LogByteSource& source, LogVisitor& visitor, const LogReadLimits& limits = {});

}  // namespace morwick
