// The real file system under a run: each folder is one FolderHandle, kept
// with the path it was opened by.
#include "platform/file_system.h"

namespace morwick::platform {
namespace {

// Puts FolderHandle behind the RunFolder and FileSystem interfaces. RealDisk opens a handle, turns
// it down unless it is open and has an identity, and passes it to a RealFolder, which owns it from
// then on and forwards its calls there. The path stays beside the handle because the checks on
// where that path leads now need it again.
class RealFolder final : public RunFolder {
 public:
  // Id() is dereferenced unchecked, so the handle must be open, which OpenFolder tests first.
  // handle_ has to stay declared before id_: members are initialized in that order, and id_ reads
  // through it.
  RealFolder(std::unique_ptr<FolderHandle> handle, std::u16string path)
      : handle_(std::move(handle)), path_(std::move(path)), id_(*handle_->Id()) {}

  FolderId Id() const override { return id_; }
  ListOutcome ListFiles(std::vector<std::u16string>& names) override {
    return handle_->ListFiles(names);
  }
  MoveError MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) override {
    return handle_->MoveNoReplace(name_from, name_to);
  }
  void SettleLeftoverMoves() override { handle_->SettleLeftoverMoves(); }
  std::optional<FolderId> EntryId(std::u16string_view name) override {
    return handle_->EntryId(name);
  }
  bool StillAtItsPath() const override { return handle_->StillAt(path_); }
  bool NamedAtItsPath() const override { return handle_->NamedAt(path_); }
  ListOutcome ListEntries(std::vector<std::u16string>& names, std::vector<HiddenEntry>& hidden,
                          std::optional<std::vector<std::u16string>>& folders) override {
    // A list that is present, even an empty one, tells the caller that subfolders can be reported
    // here.
    if (!folders) folders.emplace();
    return handle_->ListFiles(names, &hidden, &*folders);
  }
  bool HasEntry(std::u16string_view name) override { return handle_->HasEntry(name); }
  bool Writable() const override { return handle_->Writable(); }
  bool HeldByAnother(std::u16string_view name) override { return handle_->HeldByAnother(name); }

 private:
  std::unique_ptr<FolderHandle> handle_;
  std::u16string path_;
  FolderId id_;
};

class RealDisk final : public FileSystem {
 public:
  std::unique_ptr<RunFolder> OpenFolder(const std::u16string& path) override {
    auto handle = std::make_unique<FolderHandle>(path);
    if (!handle->is_open() || !handle->Id()) return nullptr;
    return std::make_unique<RealFolder>(std::move(handle), path);
  }
  std::optional<FolderId> FolderIdOf(const std::u16string& path) override {
    return GetFolderId(path);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  // Built on the first call and shared by all later ones; callers must not delete it.
  static RealDisk disk;
  return disk;
}

}  // namespace morwick::platform
