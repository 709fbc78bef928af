// What the command-line tests share besides their temporary tree (the
// common TempFolder, included here): reading the two day logs back as record
// lines, and the record lines they expect.
#pragma once

#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace morwick::testing {

// The records of the day logs in one log folder, each file's lines in order,
// the files in name order (a run across midnight spans two days). Header
// blocks are left out; `headers` counts them.
struct DayLogs {
  std::vector<std::string> general;     // YYYY-MM-DD.Log
  std::vector<std::string> processing;  // YYYY-MM-DD처리결과.Log
  int general_headers = 0;
  int processing_headers = 0;
};
DayLogs ReadDayLogs(const std::string& folder);

// A record line without its time stamp: the level mark, ":", the name field
// padded to 20 characters, ":", the message. Only for ASCII names.
std::string Record(char level, const std::string& name, const std::string& message);
// The record lines without their time stamps ("[HH:NN:SS ZZZ]"); a line
// without a well-formed stamp is kept whole, so that it fails comparisons.
std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines);

}  // namespace morwick::testing
