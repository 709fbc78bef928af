#include "platform/would_move.h"

#include <mutex>
#include <vector>

#include "platform/name_limit.h"
#include "platform/reused_arena.h"

namespace morwick::platform {

MovePredictor::MovePredictor(RunFolder& folder, std::u16string folder_path,
                             std::pmr::memory_resource& arena)
    : folder_(folder), folder_path_(std::move(folder_path)), arena_(arena), changed_(&arena) {}

void MovePredictor::KnowEntries(const ListedEntries& entries) { known_ = &entries; }

bool MovePredictor::Exists(std::u16string_view name) {
  const bool* const change = ChangeOf(name);
  return change != nullptr ? *change : Listed(name);
}

bool MovePredictor::Changed(std::u16string_view name) const {
  return changed_.find(name) != changed_.end();
}

// In the order the system meets them: the names themselves, the old name's
// entry, the new one's, then the rights to the folder and the file.
// Each name is looked up in the changes once: the entry found is where its
// change is noted (a pointer to a map's value stays valid when the map
// grows).
MoveError MovePredictor::Predict(std::u16string_view name_from, std::u16string_view name_to,
                                 bool listed) {
  if (name_from.find(u'\0') != std::u16string_view::npos ||
      name_to.find(u'\0') != std::u16string_view::npos) {
    return MoveError::kInvalidName;
  }
  if (NameTooLong(folder_path_, name_to)) return MoveError::kNameTooLong;
  bool* const from_change = ChangeOf(name_from);
  const bool from_there = from_change != nullptr ? *from_change : listed || Listed(name_from);
  if (!from_there) return MoveError::kSourceMissing;
  bool* const to_change = ChangeOf(name_to);
  if (to_change != nullptr ? *to_change : Listed(name_to)) return MoveError::kTargetExists;
  if (!writable_) writable_ = folder_.Writable();
  if (!*writable_) return MoveError::kDenied;
  if (from_change == nullptr && folder_.HeldByAnother(name_from)) return MoveError::kInUse;
  Note(name_from, from_change, false);
  // The same name twice is one entry, which the first note may have made.
  Note(name_to, name_to == name_from ? ChangeOf(name_to) : to_change, true);
  return MoveError::kNone;
}

bool* MovePredictor::ChangeOf(std::u16string_view name) {
  const auto change = changed_.find(name);
  return change != changed_.end() ? &change->second : nullptr;
}

bool MovePredictor::Listed(std::u16string_view name) {
  return known_ != nullptr ? known_->count(name) != 0 : folder_.HasEntry(name);
}

std::u16string_view MovePredictor::Keep(std::u16string_view name) {
  if (name.empty()) return {};
  void* const room = arena_.allocate(name.size() * sizeof(char16_t), alignof(char16_t));
  char16_t* const kept = static_cast<char16_t*>(room);
  std::char_traits<char16_t>::copy(kept, name.data(), name.size());
  return {kept, name.size()};
}

void MovePredictor::Note(std::u16string_view name, bool* change, bool taken) {
  if (change != nullptr) {
    *change = taken;
  } else {
    changed_.emplace(Keep(name), taken);
  }
}

namespace {

// The arenas the dry run's folders keep their predictions in, one for each
// folder open at a time (one per worker): a folder done gives its arena
// back, rewound, for the next, so that its memory is reused rather than
// returned to the system and faulted in again.
class ArenaShelf {
 public:
  std::unique_ptr<ReusedArena> Take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<ReusedArena>();
    std::unique_ptr<ReusedArena> arena = std::move(free_.back());
    free_.pop_back();
    return arena;
  }

  void GiveBack(std::unique_ptr<ReusedArena> arena) noexcept {
    arena->Rewind();
    std::lock_guard lock(mutex_);
    try {
      free_.push_back(std::move(arena));
    } catch (...) {
      // Out of memory: the arena is freed instead.
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<ReusedArena>> free_;
};

// An arena taken from a shelf for as long as this holds it.
class ShelvedArena {
 public:
  explicit ShelvedArena(ArenaShelf& shelf) : shelf_(shelf), arena_(shelf.Take()) {}
  ~ShelvedArena() { shelf_.GiveBack(std::move(arena_)); }
  ShelvedArena(const ShelvedArena&) = delete;
  ShelvedArena& operator=(const ShelvedArena&) = delete;

  ReusedArena& get() { return *arena_; }

 private:
  ArenaShelf& shelf_;
  std::unique_ptr<ReusedArena> arena_;
};

class WouldMoveFolder final : public RunFolder {
 public:
  WouldMoveFolder(std::unique_ptr<RunFolder> real, std::u16string path, ArenaShelf& shelf)
      : real_(std::move(real)), arena_(shelf), predictor_(*real_, std::move(path), arena_.get()) {}

  FolderId Id() const override { return real_->Id(); }
  ListOutcome ListFiles(std::vector<std::u16string>& names) override {
    return real_->ListFiles(names);
  }
  bool NamedAtItsPath() const override { return real_->NamedAtItsPath(); }
  ListOutcome ListEntries(std::vector<std::u16string>& names, std::vector<HiddenEntry>& hidden,
                          std::optional<std::vector<std::u16string>>& folders) override {
    return real_->ListEntries(names, hidden, folders);
  }
  bool StillAtItsPath() const override { return real_->StillAtItsPath(); }
  bool Writable() const override { return real_->Writable(); }
  bool HasEntry(std::u16string_view name) override {
    return predictor_.Changed(name) ? predictor_.Exists(name) : real_->HasEntry(name);
  }
  bool HeldByAnother(std::u16string_view name) override { return real_->HeldByAnother(name); }

  MoveError MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) override {
    return predictor_.Predict(name_from, name_to);
  }

  // The dry run changes nothing: a leftover stays as it is.
  void SettleLeftoverMoves() override {}

  std::optional<FolderId> EntryId(std::u16string_view name) override {
    if (predictor_.Changed(name)) return std::nullopt;
    return real_->EntryId(name);
  }

 private:
  std::unique_ptr<RunFolder> real_;
  ShelvedArena arena_;
  // Declared after the arena, so that it is gone before the arena goes back
  // to the shelf, rewound.
  MovePredictor predictor_;
};

// The folders it opens must not outlive it: they give their arenas back
// to it.
class WouldMoveDisk final : public FileSystem {
 public:
  explicit WouldMoveDisk(FileSystem& disk) : disk_(disk) {}

  std::unique_ptr<RunFolder> OpenFolder(const std::u16string& path) override {
    std::unique_ptr<RunFolder> real = disk_.OpenFolder(path);
    if (real == nullptr) return nullptr;
    return std::make_unique<WouldMoveFolder>(std::move(real), path, arenas_);
  }
  std::optional<FolderId> FolderIdOf(const std::u16string& path) override {
    return disk_.FolderIdOf(path);
  }

 private:
  FileSystem& disk_;
  ArenaShelf arenas_;
};

}  // namespace

std::unique_ptr<FileSystem> NewWouldMoveFileSystem(FileSystem& disk) {
  return std::make_unique<WouldMoveDisk>(disk);
}

}  // namespace morwick::platform
