#include "platform/would_move.h"

#include <unordered_set>

namespace morwick::platform {
namespace {

class WouldMoveFolder final : public RunFolder {
 public:
  explicit WouldMoveFolder(std::unique_ptr<RunFolder> real) : real_(std::move(real)) {}

  FolderId Id() const override { return real_->Id(); }
  ListOutcome ListFiles(std::vector<std::u16string>& names) override {
    return real_->ListFiles(names);
  }
  bool StillAtItsPath() const override { return real_->StillAtItsPath(); }
  bool NamedAtItsPath() const override { return real_->NamedAtItsPath(); }

  // An entry as the earlier moves of this folder would have left it; links
  // are entries of their own, dangling or not, as the real move sees them.
  bool Exists(const std::u16string& name) {
    if (taken_.count(name) != 0) return true;
    if (freed_.count(name) != 0) return false;
    return real_->EntryId(name).has_value();
  }

  MoveError MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) override {
    const std::u16string from(name_from);
    const std::u16string to(name_to);
    if (from.find(u'\0') != std::u16string::npos || to.find(u'\0') != std::u16string::npos) {
      return MoveError::kInvalidName;
    }
    if (!Exists(from)) return MoveError::kSourceMissing;
    if (Exists(to)) return MoveError::kTargetExists;
    taken_.erase(from);
    freed_.insert(from);
    freed_.erase(to);
    taken_.insert(to);
    return MoveError::kNone;
  }

  // The dry run changes nothing: a leftover stays as it is.
  void SettleLeftoverMoves() override {}

  std::optional<FolderId> EntryId(std::u16string_view name) override {
    const std::u16string key(name);
    if (freed_.count(key) != 0 || taken_.count(key) != 0) return std::nullopt;
    return real_->EntryId(name);
  }

 private:
  std::unique_ptr<RunFolder> real_;
  std::unordered_set<std::u16string> taken_;
  std::unordered_set<std::u16string> freed_;
};

class WouldMoveDisk final : public FileSystem {
 public:
  explicit WouldMoveDisk(FileSystem& disk) : disk_(disk) {}

  std::unique_ptr<RunFolder> OpenFolder(const std::u16string& path) override {
    std::unique_ptr<RunFolder> real = disk_.OpenFolder(path);
    if (real == nullptr) return nullptr;
    return std::make_unique<WouldMoveFolder>(std::move(real));
  }
  std::optional<FolderId> FolderIdOf(const std::u16string& path) override {
    return disk_.FolderIdOf(path);
  }

 private:
  FileSystem& disk_;
};

}  // namespace

std::unique_ptr<FileSystem> NewWouldMoveFileSystem(FileSystem& disk) {
  return std::make_unique<WouldMoveDisk>(disk);
}

}  // namespace morwick::platform
