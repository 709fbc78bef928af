// A real temporary folder tree for the command-line tests, removed at the
// end, with the helpers they share: making files, taking a snapshot of every
// name below a folder, and reading the two day logs back as record lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace morwick::testing {

namespace fs = std::filesystem;

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // `relative` below the root, as an absolute path.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Creates an empty file (and its folders).
  void File(const std::string& relative) const;
  void Folder(const std::string& relative) const;
  // Every file and folder below `relative`, hidden ones included, as paths
  // relative to it; folders end in "/".
  std::set<std::string> Snapshot(const std::string& relative) const;

 private:
  std::string root_;
};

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
