// A day file read back for a test as its bytes, cut where ReadLog cuts it:
// header blocks and records in file order, each as the file holds it (the
// log's own encoding, so that a test comparing bytes still fails on a wrong
// one). What ReadLog passes over is kept too, so that it fails comparisons
// instead of going unseen: every line before the first record that is no
// part of a header block, and a file cut short.
//
// Header-only, like the platform's test support; a test that includes it
// links the log library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_reader.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick::testing {

struct LogPiece {
  enum class Kind {
    kHeaderBlock,  // the asterisk line and the "Application Log" line, CR LF between them
    kRecord,       // a record whole, its inner line ends kept
    kStray,        // a line ReadLog puts in no record or header block
  };
  Kind kind = Kind::kRecord;
  // The piece's bytes, without the CR LF that ends it.
  std::string bytes;
  // How many of `bytes` the record's time stamp takes; 0 for a header
  // block, a stray line and a record cut short inside its stamp.
  std::size_t stamp_bytes = 0;

  // A record's bytes after its time stamp; any other piece whole.
  std::string AfterStamp() const { return bytes.substr(stamp_bytes); }
};

struct LogPieces {
  std::vector<LogPiece> pieces;  // in file order
  // The file does not end with the CR LF of its last piece.
  bool cut_short = false;

  int HeaderBlocks() const {
    return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const LogPiece& piece) {
      return piece.kind == LogPiece::Kind::kHeaderBlock;
    }));
  }
  // The records with their stamps, and the stray lines, in file order.
  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    for (const LogPiece& piece : pieces) {
      if (piece.kind != LogPiece::Kind::kHeaderBlock) records.push_back(piece.bytes);
    }
    return records;
  }
};

namespace log_records_detail {

// The lines of `bytes` between `from` and `to`, each ended by CR LF (the
// last one, at the end of the file, perhaps not), as stray pieces.
inline void AddStrayLines(std::string_view bytes, std::size_t from, std::size_t to,
                          LogPieces& out) {
  while (from < to) {
    std::size_t end = bytes.find("\r\n", from);
    if (end == std::string_view::npos || end >= to) end = to;
    out.pieces.push_back({LogPiece::Kind::kStray, std::string(bytes.substr(from, end - from))});
    from = end + 2;
  }
}

// How many bytes the stamp "[HH:NN:SS ZZZ]" at the start of `text` takes in
// the log's encoding; 0 when `text` does not start with a whole stamp.
inline std::size_t StampBytes(const std::u16string& text) {
  constexpr std::size_t kStampUnits = 14;
  if (text.size() < kStampUnits || text[0] != u'[' || text[kStampUnits - 1] != u']') return 0;
  return platform::ToLogEncoding(std::u16string_view(text).substr(0, kStampUnits)).size();
}

}  // namespace log_records_detail

// The pieces of a day file's bytes.
inline LogPieces CutLog(std::string_view bytes) {
  using log_records_detail::AddStrayLines;
  const LogContent content = ReadLog(bytes);

  // Where each line, as ReadLog numbers them (after every LF), begins.
  std::vector<std::size_t> line_at{0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') line_at.push_back(i + 1);
  }
  struct Start {
    std::size_t at;
    const LogRecord* record;  // null for a header block
  };
  std::vector<Start> starts;
  for (const LogHeader& header : content.headers) {
    starts.push_back({line_at[static_cast<std::size_t>(header.line - 1)], nullptr});
  }
  for (const LogRecord& record : content.records) {
    starts.push_back({line_at[static_cast<std::size_t>(record.line - 1)], &record});
  }
  std::stable_sort(starts.begin(), starts.end(),
                   [](const Start& a, const Start& b) { return a.at < b.at; });

  LogPieces out;
  std::size_t done = 0;  // the bytes before it are in pieces
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Start& start = starts[i];
    AddStrayLines(bytes, done, start.at, out);
    const std::size_t next = i + 1 < starts.size() ? starts[i + 1].at : bytes.size();
    if (start.record == nullptr) {
      // Two lines, then whatever stands before the next piece.
      std::size_t end = bytes.find("\r\n", start.at);
      if (end != std::string_view::npos) end = bytes.find("\r\n", end + 2);
      if (end == std::string_view::npos || end > next) end = next;
      out.pieces.push_back(
          {LogPiece::Kind::kHeaderBlock, std::string(bytes.substr(start.at, end - start.at))});
      done = std::min(end + 2, next);
      AddStrayLines(bytes, done, next, out);
    } else {
      std::string_view record = bytes.substr(start.at, next - start.at);
      if (record.ends_with("\r\n")) record.remove_suffix(2);
      LogPiece piece{LogPiece::Kind::kRecord, std::string(record),
                     log_records_detail::StampBytes(start.record->text)};
      // The cut and the reader must agree on what the record holds.
      EXPECT_EQ(platform::FromLogEncoding(piece.bytes), start.record->text)
          << "record at line " << start.record->line;
      out.pieces.push_back(std::move(piece));
    }
    done = next;
  }
  AddStrayLines(bytes, done, bytes.size(), out);
  out.cut_short = !bytes.empty() && !bytes.ends_with("\r\n");
  return out;
}

// The pieces of the day file `file`; none when it does not exist.
inline LogPieces ReadLogPieces(const std::filesystem::path& file) {
  return CutLog(ReadBytes(file));
}

// The records of `file` after their time stamps, in the log's bytes, as the
// tests compare them with the records they expect; header blocks left out.
// A stray line, or a record cut short inside its stamp, is kept whole.
inline std::vector<std::string> ReadRecordLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  for (const LogPiece& piece : ReadLogPieces(file).pieces) {
    if (piece.kind != LogPiece::Kind::kHeaderBlock) lines.push_back(piece.AfterStamp());
  }
  return lines;
}

}  // namespace morwick::testing
