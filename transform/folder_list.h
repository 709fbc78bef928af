// The target folder list: an ordered list of folder paths, unsorted, with a
// duplicate test that compares whole texts ignoring letter case. An index
// beside the list keeps Find cheap; Append, Delete and Clear keep it true.
// Not thread-safe.
//
// Letter case is ignored by a simple fold of single UTF-16 code units (see
// FoldLetterCase); it needs no locale and gives the same answer everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morwick {

// The lower-case partner of `unit` by Unicode's simple case folding, for the
// scripts a folder name on the attachment store uses: ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic and fullwidth Latin letters. Every other
// code unit (Hangul, CJK, surrogates, digits, ...) is returned unchanged, as
// are letters whose folding needs more than one code unit (such as "ß").
char16_t FoldLetterCase(char16_t unit);
// `text` with every code unit folded by FoldLetterCase.
std::u16string FoldLetterCase(std::u16string_view text);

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
  using EntryId = std::uint64_t;

  std::vector<std::u16string> entries_;
  // ids_[i] is the id of entries_[i]. Ids are handed out in increasing order
  // and entries are only ever appended at the end, so ids_ is sorted and an
  // entry's position is found by binary search, however many entries were
  // deleted before it.
  std::vector<EntryId> ids_;
  // Folded text -> ids of the entries with that text, ascending. Append
  // never adds a duplicate through the walk, but the list stays correct if a
  // caller does: Find answers the first of them.
  std::unordered_map<std::u16string, std::vector<EntryId>> index_;
  EntryId next_id_ = 0;
};

// The folder button's walk: appends `picked` and every folder below it not
// yet listed, depth-first pre-order, unless `picked` is listed already.
// Returns false when `picked` was already listed (nothing changed).
//
// Hidden folders are skipped together with everything below them; links to
// folders are followed, except that a folder that is the picked folder
// itself or one of the folders above it on the walk (a link back up the
// tree) is listed but not walked again, so the walk always ends. A folder
// that cannot be enumerated adds no subfolders; nothing is ever reported.
bool AddFolderTree(TargetFolderList& list, const std::u16string& picked);

}  // namespace morwick
