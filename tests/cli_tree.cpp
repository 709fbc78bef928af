/*
 * Reads the day logs of a folder back for tests and builds the record lines to compare them with.
 * ReadDayLogs walks the sorted list from DayLogFiles, picks a group by each file's name ending,
 * and AddRecords appends to it. Record builds lines that carry no stamp, so lines read back go
 * through WithoutStamps first.
 */
#include "tests/cli_tree.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <regex>

#include "log/testing/log_records.h"

namespace morwick::testing {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first: with a longer tail the subtraction would wrap round and compare
  // would throw.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void AddRecords(const fs::path& file, std::vector<std::string>& records, int& headers) {
  const LogPieces pieces = ReadLogPieces(file);
  headers += pieces.HeaderBlocks();
  for (std::string& record : pieces.Records()) records.push_back(std::move(record));
}

}  // namespace

std::vector<std::string> DayLogFiles(const std::string& folder) {
  std::vector<std::string> files;
  // A missing folder gives an empty list; directory_iterator would throw on it.
  if (fs::exists(FromBytes(folder))) {
    for (const fs::directory_entry& entry : fs::directory_iterator(FromBytes(folder))) {
      if (EndsWith(Bytes(entry.path().filename()), ".Log")) files.push_back(Bytes(entry.path()));
    }
  }
  // directory_iterator promises no order.
  std::sort(files.begin(), files.end());
  return files;
}

DayLogs ReadDayLogs(const std::string& folder) {
  DayLogs logs;
  for (const std::string& file : DayLogFiles(folder)) {
    // Both kinds end in ".Log", so the longer ending decides and every other file counts as
    // general.
    if (EndsWith(file, "처리결과.Log")) {
      AddRecords(FromBytes(file), logs.processing, logs.processing_headers);
    } else {
      AddRecords(FromBytes(file), logs.general, logs.general_headers);
    }
  }
  return logs;
}

#ifdef _WIN32
// OPEN_EXISTING creates nothing: a missing file leaves held() false.
HeldLogFile::HeldLogFile(const std::string& file)
    : handle_(CreateFileW(FromBytes(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldLogFile::~HeldLogFile() {
  if (held()) CloseHandle(handle_);
}

bool HeldLogFile::held() const { return handle_ != INVALID_HANDLE_VALUE; }
#endif

std::string Record(char level, const std::string& name, const std::string& message) {
  // Cuts, then pads: "SUCC" gets 16 spaces.
  std::string field = name.substr(0, 20);
  field.resize(20, ' ');
  return LogBytes(std::string(1, level) + ":" + field + ":" + message);
}

std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines) {
  static const std::regex stamp(R"(^\[\d\d:\d\d:\d\d \d{3}\])");
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    // "[09:00:00 000]" is 14 characters long.
    result.push_back(std::regex_search(line, stamp) ? line.substr(14) : line);
  }
  return result;
}

}  // namespace morwick::testing
