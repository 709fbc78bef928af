// ReadLog over any bytes: both readers, whole and record by record, give the
// same headers and records, and every record's indexes stay inside it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "log/log_reader.h"

namespace {

bool SameHeader(const morwick::LogHeader& a, const morwick::LogHeader& b) {
  return a.line == b.line && a.stamp == b.stamp && a.pid == b.pid && a.version == b.version;
}

bool SameRecord(const morwick::LogRecord& a, const morwick::LogRecord& b) {
  return a.line == b.line && a.block == b.block && a.stamp == b.stamp && a.layout == b.layout &&
         a.level == b.level && a.text == b.text && a.cut_short == b.cut_short &&
         a.field_at == b.field_at && a.message_at == b.message_at;
}

// Takes the number of headers delivered so far, not the final count, so a record may only name a
// block whose header came before it. Block -1 is allowed too, for a record under no header.
void CheckRecord(const morwick::LogRecord& record, std::size_t headers_so_far) {
  FUZZ_CHECK(record.line >= 1);
  FUZZ_CHECK(record.block >= -1 && record.block < static_cast<int>(headers_so_far));
  FUZZ_CHECK(record.field_at <= record.message_at && record.message_at <= record.text.size());
  // Midnight is 0 and the last valid millisecond is 86,399,999, as the bound of 86,400,000 is
  // excluded.
  FUZZ_CHECK(record.stamp.MillisecondOfDay() >= 0 &&
             record.stamp.MillisecondOfDay() < 24 * 60 * 60 * 1000);
  // The emptiness test has to come first, because text[0] is read right after it.
  FUZZ_CHECK(!record.text.empty() && record.text[0] == u'[');
  // The views lie inside the record's text.
  const std::u16string_view message = record.Message();
  FUZZ_CHECK(message.size() <= record.text.size());
  FUZZ_CHECK(record.TrimmedFunctionName().size() <= record.FunctionName().size());
  if (record.layout != morwick::RecordLayout::kWithFunctionName) {
    FUZZ_CHECK(record.FunctionName().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morwick::LogContent whole = morwick::ReadLog(bytes);

  std::vector<morwick::LogHeader> headers;
  std::vector<morwick::LogRecord> records;
  // ReadLog fills `headers` while it calls back, so headers.size() is the count at that moment.
  // The check runs before the push_back because that moves the record's contents away.
  morwick::ReadLog(bytes, headers, [&](morwick::LogRecord&& record) {
    CheckRecord(record, headers.size());
    records.push_back(std::move(record));
  });

  // Equal counts come first: the loops below index `whole` with positions taken from the streamed
  // vectors.
  FUZZ_CHECK(headers.size() == whole.headers.size());
  FUZZ_CHECK(records.size() == whole.records.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    FUZZ_CHECK(SameHeader(headers[i], whole.headers[i]));
    if (i > 0) FUZZ_CHECK(headers[i].line > headers[i - 1].line);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    FUZZ_CHECK(SameRecord(records[i], whole.records[i]));
    if (i > 0) {
      FUZZ_CHECK(records[i].line > records[i - 1].line);
      // Blocks may repeat, since many records share one header, but they never step back; line
      // numbers must strictly rise.
      FUZZ_CHECK(records[i].block >= records[i - 1].block);
      // Only the end of the file cuts a record short.
      FUZZ_CHECK(!records[i - 1].cut_short);
    }
  }
  return 0;
}
