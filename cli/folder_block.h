// FolderBlock: one folder's activity lines, kept by a worker until the
// folder is done and then printed together.
//
// The block's first line is the folder's path (ended by the delimiter), and
// each file line begins with that path. Lines that begin with it are kept
// without it and given it back when printed, so that a worker holds about
// its file names rather than its files' full paths: with 32 workers over
// folders of 1,000 files, the full lines were a third of the tool's heap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::cli {

class FolderBlock {
 public:
  void Add(std::u16string_view line);
  // Every line in the native encoding, each ended by "\n", appended to `out`.
  void AppendTo(std::string& out) const;
  // Empties the block, keeping its storage for the next folder.
  void Clear();
  bool empty() const { return lengths_.empty(); }

 private:
  // Marks a line kept without the folder's path.
  static constexpr std::uint32_t kAfterPath = std::uint32_t{1} << 31;

  // The first line, when it is a folder's path; otherwise empty.
  std::u16string path_;
  // The lines' bytes one after the other, without line ends.
  std::string bytes_;
  // Each line's length in `bytes_`, with kAfterPath.
  std::vector<std::uint32_t> lengths_;
};

}  // namespace morwick::cli
