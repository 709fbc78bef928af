// The dry run's file system: reads folders from the real disk and answers
// every move as the real one would answer it now, without changing
// anything (MovePredictor). Within a folder it keeps the names that earlier
// moves took and freed, so that a name taken only by an earlier file of the
// same run fails as it would.
//
// What the disk shows beforehand is predicted: a new name that is taken
// (kTargetExists) or longer than the system allows (kNameTooLong), a
// folder this process may not write in (kDenied), a file another program
// holds (kInUse, Windows). What it does not show (a disk that fills, a
// server that refuses) is answered as a move.
//
// Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_system.h"

namespace morwick::platform {

// Names looked up by view, so that asking costs no copy of the name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const {
    return std::hash<std::u16string_view>{}(name);
  }
};

// A folder's entries as its listing gave them, viewed where the listing
// keeps them: the listing must outlive every predictor that knows them.
// The set is built once per folder and dropped whole, so its nodes may come
// from an arena that frees them all at once.
using ListedEntries = std::pmr::unordered_set<std::u16string_view, NameHash>;

// The answers the moves of one folder would get, one after the other, from
// what `folder` shows now and the moves predicted before in it.
class MovePredictor {
 public:
  // `folder` (opened by the path `folder_path`) must outlive the predictor,
  // and so must `arena`, where the names the moves take or free are kept.
  // The predictor never gives any of it back before it is destroyed: an
  // arena that frees nothing one by one (a monotonic buffer, or one
  // rewound between folders) suits it.
  MovePredictor(RunFolder& folder, std::u16string folder_path, std::pmr::memory_resource& arena);
  MovePredictor(const MovePredictor&) = delete;
  MovePredictor& operator=(const MovePredictor&) = delete;

  // What MoveNoReplace(name_from, name_to) would answer after the moves
  // predicted so far; a move it predicts is taken as made. `listed`: the old
  // name is one the folder's listing gave, there unless an earlier move
  // took it away, and not looked up again.
  MoveError Predict(std::u16string_view name_from, std::u16string_view name_to,
                    bool listed = false);

  // Every entry the folder holds, as its listing gave them (its files, its
  // hidden entries, its folders): from then on an entry is looked up there
  // rather than on the disk, which costs a lookup of each new name.
  // `entries` must outlive the predictor; predictors of one folder share it.
  void KnowEntries(const ListedEntries& entries);

  // An entry as the moves predicted so far would have left it; links are
  // entries of their own, dangling or not, as the real move sees them.
  bool Exists(std::u16string_view name);
  // Whether the moves predicted so far took or freed `name`.
  bool Changed(std::u16string_view name) const;

 private:
  // The change the moves predicted so far made to `name`: whether they
  // took it (true) or freed it; null when they left it alone.
  bool* ChangeOf(std::u16string_view name);
  // Whether the folder held `name` before any move predicted.
  bool Listed(std::u16string_view name);
  // Notes that `name`, whose change is `change` (null: none yet), was taken
  // or freed.
  void Note(std::u16string_view name, bool* change, bool taken);
  // A copy of `name` in the arena.
  std::u16string_view Keep(std::u16string_view name);

  RunFolder& folder_;
  const std::u16string folder_path_;
  std::optional<bool> writable_;          // asked once, at the first move
  const ListedEntries* known_ = nullptr;  // see KnowEntries
  // The names noted and the map's nodes: a predictor only ever adds to them
  // and drops them all at once, so they are carved from the arena rather
  // than allocated one by one (two names a move, each a node and, past a
  // few characters, a string of its own).
  std::pmr::memory_resource& arena_;
  // Each name the moves predicted so far took (true) or freed (false).
  std::pmr::unordered_map<std::u16string_view, bool, NameHash> changed_;
};

// Reads through `disk`, which must outlive the result; so must the result
// every folder it opens.
std::unique_ptr<FileSystem> NewWouldMoveFileSystem(FileSystem& disk);

}  // namespace morwick::platform
