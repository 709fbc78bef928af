// What the command-line tests share besides their temporary tree (the
// common TempFolder, included here): reading the two day logs back as record
// lines, and the record lines they expect, in the logs' own encoding (see
// LogBytes, included here too).
#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/log_bytes.h"
#include "platform/testing/temp_folder.h"

namespace morwick::testing {

// The delimiter in the paths the tool prints and logs.
#ifdef _WIN32
inline constexpr std::string_view kDelimiter = "\\";
#else
inline constexpr std::string_view kDelimiter = "/";
#endif

// The records of the day logs in one log folder, each file's in order, the
// files in name order (a run across midnight spans two days), each record
// whole as the file holds it (the logs' bytes, stamp and inner line ends
// kept), a line that belongs to no record among them (see LogPieces).
// Header blocks are left out; `headers` counts them.
struct DayLogs {
  std::vector<std::string> general;     // YYYY-MM-DD.Log
  std::vector<std::string> processing;  // YYYY-MM-DD처리결과.Log
  int general_headers = 0;
  int processing_headers = 0;
};
DayLogs ReadDayLogs(const std::string& folder);

// A record line without its time stamp, as the log holds it: the level
// mark, ":", the name field padded to 20 characters, ":", the message (in
// UTF-8, given in LogBytes' encoding). Only for ASCII names.
std::string Record(char level, const std::string& name, const std::string& message);
// The record lines without their time stamps ("[HH:NN:SS ZZZ]"); a line
// without a well-formed stamp is kept whole, so that it fails comparisons.
std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines);

// The day log files in `folder` (both kinds), in name order.
std::vector<std::string> DayLogFiles(const std::string& folder);

#ifdef _WIN32
// Holds `file` open for appending with the share mode the log writer uses
// (others may read it, but neither write nor delete it), as a running
// Morwick holds its day logs, until the object goes. Windows only.
class HeldLogFile {
 public:
  explicit HeldLogFile(const std::string& file);
  ~HeldLogFile();
  HeldLogFile(const HeldLogFile&) = delete;
  HeldLogFile& operator=(const HeldLogFile&) = delete;
  bool held() const;

 private:
  void* handle_;
};
#endif

// Regular-expression matchers with std::regex (ECMAScript) on every system:
// GoogleTest's own on Windows knows only a few simple forms.
MATCHER_P(MatchesPattern, pattern, "matches " + ::testing::PrintToString(std::string(pattern))) {
  return std::regex_match(std::string(arg), std::regex(pattern));
}
MATCHER_P(ContainsPattern, pattern, "contains " + ::testing::PrintToString(std::string(pattern))) {
  return std::regex_search(std::string(arg), std::regex(pattern));
}

}  // namespace morwick::testing
