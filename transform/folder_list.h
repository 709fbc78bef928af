// The target folder list: an ordered list of folder paths, unsorted, each
// with the identity its folder had when the entry was appended (see IdAt),
// and a duplicate test, platform by platform:
// - POSIX: two paths are one entry when they name the same folder (equal
//   identities, so "s", "s/../s" and a link to "s" are one), and only then:
//   "Docs" and "docs" are two folders. Where either identity could not be
//   read (a missing folder, one that may not be searched), the whole texts
//   are compared exactly.
// - Windows: whole texts are compared ignoring letter case (FoldLetterCase).
//   Identities are kept for the run but play no part in the test.
// Indexes beside the list (by identity and by text) keep Find cheap; Append,
// Delete and Clear keep them true. Not thread-safe.
//
// Letter case is ignored by a simple fold of single UTF-16 code units (see
// FoldLetterCase); it needs no locale and gives the same answer everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dir_enum.h"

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
  using FolderId = platform::FolderId;

  int Count() const;
  // The entry at `index`; throws morwick::Exception outside 0..Count()-1.
  const std::u16string& At(int index) const;
  // The identity of the entry's folder when it was appended, or nothing when
  // it could not be read then; throws morwick::Exception like At. A run
  // compares it with the folder it opens, so that a folder replaced since
  // (by a link elsewhere, say) is not entered.
  std::optional<FolderId> IdAt(int index) const;
  // Position of the first entry that is a duplicate of `path` (see the top
  // of the file), or -1. Reads the identity of the folder at `path`.
  int Find(const std::u16string& path) const;
  // The same, with `id` the identity of the folder at `path` as the caller
  // has just read it (platform::GetFolderId).
  int Find(const std::u16string& path, const std::optional<FolderId>& id) const;
  // Adds an entry at the end, with the identity of the folder at `path` as
  // it is now.
  void Append(const std::u16string& path);
  // The same, with `id` read by the caller as for Find.
  void Append(const std::u16string& path, const std::optional<FolderId>& id);
  // Removes the entry at `index` (nothing outside 0..Count()-1).
  void Delete(int index);
  void Clear();

 private:
  using EntryId = std::uint64_t;

  struct Entry {
    std::u16string path;
    std::optional<FolderId> folder;
    EntryId id;
  };
  struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const;
  };
  // Ascending entry ids under one key. Nearly every key has exactly one, so
  // the first is kept inline and only further ones cost an allocation.
  class EntryIds {
   public:
    explicit EntryIds(EntryId first) : first_(first) {}
    EntryId front() const { return first_; }
    void Add(EntryId id) { rest_.push_back(id); }  // larger than every id held
    // Removes `id`; false when none is left.
    bool Remove(EntryId id);
    template <typename Visit>  // Visit(EntryId) -> bool: true to go on
    void ForEach(Visit visit) const {
      if (!visit(first_)) return;
      for (const EntryId id : rest_) {
        if (!visit(id)) return;
      }
    }

   private:
    EntryId first_;
    std::vector<EntryId> rest_;
  };

  // Position of the entry with id `id`, which must be in the list.
  std::size_t PositionOf(EntryId id) const;
  static void AddTo(std::unordered_map<std::size_t, EntryIds>& index, std::size_t key, EntryId id);

  // Entry ids are handed out in increasing order and entries are only ever
  // appended at the end, so entries_ is sorted by id and an entry's position
  // is found by binary search, however many entries were deleted before it.
  std::vector<Entry> entries_;
  // Hash of the text (folded on Windows, exact on POSIX) -> the entries
  // whose text has that hash; the texts themselves are compared on a hit,
  // so no second copy of every path is kept. The walk never adds a
  // duplicate, but the list stays correct if a caller of Append does: Find
  // answers the first of them.
  std::unordered_map<std::size_t, EntryIds> by_text_;
  // POSIX only: folder identity -> the entries of that folder.
  std::unordered_map<FolderId, EntryIds, FolderIdHash> by_folder_;
  // Entries whose identity could not be read; while there are none, Find
  // needs no text lookup on POSIX.
  int entries_without_folder_ = 0;
  EntryId next_id_ = 0;
};

// What a folder walk asks as it goes, so that a front end can show how far
// it got and end a long walk (the root of a large disk, a /proc) early.
class FolderWalkObserver {
 public:
  virtual ~FolderWalkObserver() = default;
  // Asked before each folder is read and every few thousand entries while
  // one is read, with the list's Count() at that moment. True ends the walk
  // there and then: no further entry is read or appended, and the entries
  // appended so far stay in the list.
  virtual bool StopWalk(int listed) = 0;
};

// The folder button's walk: appends `picked` and every folder below it not
// yet listed, depth-first pre-order, unless `picked` is listed already.
// Returns false when `picked` was already listed (nothing changed), true
// when it was appended, whether or not `observer` stopped the walk.
//
// Hidden folders are skipped together with everything below them; links to
// folders are followed, except that a folder that is the picked folder
// itself or one of the folders above it on the walk (a link back up the
// tree) is never walked again, so the walk always ends. On POSIX such a
// link is the same folder as one listed, so it is not listed either; on
// Windows it is listed under its own path. A folder that cannot be
// enumerated adds no subfolders; nothing is ever reported.
bool AddFolderTree(TargetFolderList& list, const std::u16string& picked,
                   FolderWalkObserver* observer = nullptr);

}  // namespace morwick
