#include "tests/cli_tree.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace morwick::testing {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Splits a log file into its lines (CR LF ends each).
std::vector<std::string> LogLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  std::string all = text.str();
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void AddRecords(const fs::path& file, std::vector<std::string>& records, int& headers) {
  static const std::regex header_line(
      R"(^\[\d\d:\d\d:\d\d \d{3}\] Application Log\(Pid:\d+\)\(Ver .*\)$)");
  for (const std::string& line : LogLines(file)) {
    if (line == std::string(88, '*')) continue;
    if (std::regex_match(line, header_line)) {
      ++headers;
      continue;
    }
    records.push_back(line);
  }
}

}  // namespace

TempTree::TempTree() {
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate =
        base / ("morwick-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      root_ = candidate.string();
      break;
    }
  }
}

TempTree::~TempTree() {
  std::error_code error;
  fs::remove_all(root_, error);
}

void TempTree::File(const std::string& relative) const {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path).close();
  if (!fs::exists(path)) ADD_FAILURE() << "could not create " << path;
}

void TempTree::Folder(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::set<std::string> TempTree::Snapshot(const std::string& relative) const {
  std::set<std::string> names;
  const fs::path top = Path(relative);
  if (!fs::exists(top)) return names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
    std::string name = fs::relative(entry.path(), top).string();
    if (entry.is_directory()) name += "/";
    names.insert(name);
  }
  return names;
}

DayLogs ReadDayLogs(const std::string& folder) {
  DayLogs logs;
  std::vector<fs::path> files;
  if (fs::exists(folder)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (EndsWith(entry.path().filename().string(), ".Log")) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    if (EndsWith(file.filename().string(), "처리결과.Log")) {
      AddRecords(file, logs.processing, logs.processing_headers);
    } else {
      AddRecords(file, logs.general, logs.general_headers);
    }
  }
  return logs;
}

std::string Record(char level, const std::string& name, const std::string& message) {
  std::string field = name.substr(0, 20);
  field.resize(20, ' ');
  return std::string(1, level) + ":" + field + ":" + message;
}

std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines) {
  static const std::regex stamp(R"(^\[\d\d:\d\d:\d\d \d{3}\])");
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    result.push_back(std::regex_search(line, stamp) ? line.substr(14) : line);
  }
  return result;
}

}  // namespace morwick::testing
