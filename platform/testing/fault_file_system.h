// Test helper: a file system that acts on the real disk (a temporary folder
// tree) and injects the faults a test names: the Nth move fails with a given
// reason, a folder cannot be opened, a listing fails part way, the folder
// opened is not the one at its path, or its path stops leading to it after
// the Nth move. Hooks run at the moments a test needs to act on the disk
// itself. Header-only; one object per test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path.h"

namespace morwick::testing {

class FaultFileSystem final : public platform::FileSystem {
 public:
  // Moves are counted over the whole run, from 1.
  std::map<int, platform::MoveError> failing_moves;
  // Folders (as the run names them, with trailing delimiter) that cannot be
  // opened.
  std::set<std::u16string> unopenable;
  // Folders whose listing delivers only this many names, then fails.
  std::map<std::u16string, std::size_t> listing_fails_after;
  // Folders whose opened folder has an identity other than the one listed
  // (another folder put at the path).
  std::set<std::u16string> replaced;
  // Every reading of an opened folder's identity gives a number never given
  // before, as a store that makes them up anew does; then no path is ever
  // found to lead to its folder by identity.
  bool unstable_ids = false;
  // After this move (counted as above), no opened folder is at its path any
  // more (the folder was moved away).
  std::optional<int> moved_away_after;
  // Called before each move with its number, and when a folder is opened.
  std::function<void(int move_number)> before_move;
  std::function<void(const std::u16string& folder)> on_open;

  int moves() const { return moves_; }
  const std::vector<std::u16string>& opened() const { return opened_; }

  std::unique_ptr<platform::RunFolder> OpenFolder(const std::u16string& path) override {
    const std::u16string folder = platform::WithTrailingDelimiter(path);
    opened_.push_back(folder);
    if (on_open) on_open(folder);
    if (unopenable.count(folder) != 0) return nullptr;
    std::unique_ptr<platform::RunFolder> real = platform::RealFileSystem().OpenFolder(path);
    if (real == nullptr) return nullptr;
    return std::make_unique<Folder>(*this, std::move(real), folder);
  }

  std::optional<platform::FolderId> FolderIdOf(const std::u16string& path) override {
    return platform::RealFileSystem().FolderIdOf(path);
  }

 private:
  class Folder final : public platform::RunFolder {
   public:
    Folder(FaultFileSystem& disk, std::unique_ptr<platform::RunFolder> real, std::u16string path)
        : disk_(disk), real_(std::move(real)), path_(std::move(path)) {}

    platform::FolderId Id() const override {
      platform::FolderId id = real_->Id();
      if (disk_.replaced.count(path_) != 0) id.file ^= 0x5a5a5a5a5a5a5a5aULL;
      if (disk_.unstable_ids) id.file += (++disk_.made_up_ids_) << 40;
      return id;
    }
    platform::ListOutcome ListFiles(std::vector<std::u16string>& names) override {
      const platform::ListOutcome outcome = real_->ListFiles(names);
      const auto cut = disk_.listing_fails_after.find(path_);
      if (cut == disk_.listing_fails_after.end()) return outcome;
      if (names.size() > cut->second) names.resize(cut->second);
      return platform::ListOutcome::kFailed;
    }
    platform::MoveError MoveNoReplace(std::u16string_view from, std::u16string_view to) override {
      const int number = ++disk_.moves_;
      if (disk_.before_move) disk_.before_move(number);
      const auto fault = disk_.failing_moves.find(number);
      if (fault != disk_.failing_moves.end()) return fault->second;
      return real_->MoveNoReplace(from, to);
    }
    void SettleLeftoverMoves() override { real_->SettleLeftoverMoves(); }
    std::optional<platform::FolderId> EntryId(std::u16string_view name) override {
      return real_->EntryId(name);
    }
    bool StillAtItsPath() const override {
      if (disk_.moved_away_after && disk_.moves_ >= *disk_.moved_away_after) return false;
      return !disk_.unstable_ids && real_->StillAtItsPath();
    }
    bool NamedAtItsPath() const override {
      if (disk_.moved_away_after && disk_.moves_ >= *disk_.moved_away_after) return false;
      return real_->NamedAtItsPath();
    }

   private:
    FaultFileSystem& disk_;
    std::unique_ptr<platform::RunFolder> real_;
    std::u16string path_;
  };

  int moves_ = 0;
  mutable std::uint64_t made_up_ids_ = 0;
  std::vector<std::u16string> opened_;
};

}  // namespace morwick::testing
