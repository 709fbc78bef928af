// The target folder list: an ordered list of folder paths, unsorted, with a
// duplicate test that compares whole texts ignoring letter case. An index
// beside the list keeps Find cheap; Append, Delete and Clear keep it true.
// Not thread-safe.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace morwick {

class TargetFolderList {
 public:
  int Count() const;
  // The entry at `index`; throws morwick::Exception outside 0..Count()-1.
  const std::u16string& At(int index) const;
  // Position of the first entry equal to `path` ignoring letter case, or -1.
  int Find(const std::u16string& path) const;
  void Append(const std::u16string& path);
  // Removes the entry at `index` (nothing outside 0..Count()-1).
  void Delete(int index);
  void Clear();

 private:
  std::vector<std::u16string> entries_;
  // (index of case-folded text -> positions goes here)
};

// The folder button's walk: appends `picked` and every folder below it not
// yet listed, depth-first pre-order, unless `picked` is listed already.
// Returns false when `picked` was already listed (nothing changed).
bool AddFolderTree(TargetFolderList& list, const std::u16string& picked);

}  // namespace morwick
