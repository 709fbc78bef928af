#include "transform/folder_list.h"

#include <algorithm>
#include <optional>

#include "platform/dir_enum.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick {

namespace {

bool InRange(char16_t unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }

// Blocks where upper and lower case alternate: the upper-case letter sits on
// the even (or, for some blocks, the odd) code unit and its partner follows.
char16_t FoldAlternating(char16_t unit, bool upper_is_even) {
  const bool is_even = unit % 2 == 0;
  return is_even == upper_is_even ? static_cast<char16_t>(unit + 1) : unit;
}

char16_t FoldLatin(char16_t unit) {
  if (InRange(unit, u'A', u'Z')) return unit + 0x20;
  if (unit == 0x00B5) return 0x03BC;  // micro sign -> Greek mu
  if (InRange(unit, 0x00C0, 0x00DE) && unit != 0x00D7) return unit + 0x20;
  if (InRange(unit, 0x0100, 0x012F) || InRange(unit, 0x0132, 0x0137) ||
      InRange(unit, 0x014A, 0x0177)) {
    return FoldAlternating(unit, true);
  }
  if (InRange(unit, 0x0139, 0x0148) || InRange(unit, 0x0179, 0x017E)) {
    return FoldAlternating(unit, false);
  }
  if (unit == 0x0178) return 0x00FF;  // Y with diaeresis
  if (unit == 0x017F) return u's';    // long s
  return unit;
}

char16_t FoldGreekSingle(char16_t unit) {
  switch (unit) {
    case 0x0345:
      return 0x03B9;
    case 0x0376:
      return 0x0377;
    case 0x037F:
      return 0x03F3;
    case 0x0386:
      return 0x03AC;
    case 0x038C:
      return 0x03CC;
    case 0x03C2:
      return 0x03C3;  // final sigma
    case 0x03CF:
      return 0x03D7;
    case 0x03D0:
      return 0x03B2;
    case 0x03D1:
      return 0x03B8;
    case 0x03D5:
      return 0x03C6;
    case 0x03D6:
      return 0x03C0;
    case 0x03F0:
      return 0x03BA;
    case 0x03F1:
      return 0x03C1;
    case 0x03F4:
      return 0x03B8;
    case 0x03F5:
      return 0x03B5;
    case 0x03F7:
      return 0x03F8;
    case 0x03F9:
      return 0x03F2;
    case 0x03FA:
      return 0x03FB;
    default:
      return unit;
  }
}

char16_t FoldGreek(char16_t unit) {
  if (InRange(unit, 0x0370, 0x0373) || InRange(unit, 0x03D8, 0x03EF)) {
    return FoldAlternating(unit, true);
  }
  if (InRange(unit, 0x0388, 0x038A)) return unit + 0x25;
  if (InRange(unit, 0x038E, 0x038F)) return unit + 0x3F;
  if (InRange(unit, 0x0391, 0x03A1) || InRange(unit, 0x03A3, 0x03AB)) return unit + 0x20;
  if (InRange(unit, 0x03FD, 0x03FF)) return unit - 0x82;
  return FoldGreekSingle(unit);
}

char16_t FoldCyrillic(char16_t unit) {
  if (InRange(unit, 0x0400, 0x040F)) return unit + 0x50;
  if (InRange(unit, 0x0410, 0x042F)) return unit + 0x20;
  if (InRange(unit, 0x0460, 0x0481) || InRange(unit, 0x048A, 0x04BF) ||
      InRange(unit, 0x04D0, 0x052F)) {
    return FoldAlternating(unit, true);
  }
  if (unit == 0x04C0) return 0x04CF;
  if (InRange(unit, 0x04C1, 0x04CE)) return FoldAlternating(unit, false);
  return unit;
}

}  // namespace

char16_t FoldLetterCase(char16_t unit) {
  if (unit < 0x0180) return FoldLatin(unit);
  if (InRange(unit, 0x0345, 0x03FF)) return FoldGreek(unit);
  if (InRange(unit, 0x0400, 0x052F)) return FoldCyrillic(unit);
  if (InRange(unit, 0xFF21, 0xFF3A)) return unit + 0x20;  // fullwidth Latin
  return unit;
}

std::u16string FoldLetterCase(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& unit : folded) unit = FoldLetterCase(unit);
  return folded;
}

namespace {

// POSIX judges duplicates by folder identity; Windows by text alone, as the
// folder list always has there.
#ifdef _WIN32
constexpr bool kDuplicatesByIdentity = false;
std::u16string TextKey(const std::u16string& path) { return FoldLetterCase(path); }
#else
constexpr bool kDuplicatesByIdentity = true;
const std::u16string& TextKey(const std::u16string& path) { return path; }
#endif

std::size_t TextHash(const std::u16string& path) {
  return std::hash<std::u16string>{}(TextKey(path));
}

}  // namespace

std::size_t TargetFolderList::FolderIdHash::operator()(const FolderId& id) const {
  // Inode numbers are dense and devices few: mix the two so that neither
  // alone decides the bucket.
  std::uint64_t mixed = id.file ^ (id.volume * 0x9E3779B97F4A7C15ull);
  mixed ^= mixed >> 29;
  return static_cast<std::size_t>(mixed * 0xBF58476D1CE4E5B9ull);
}

bool TargetFolderList::EntryIds::Remove(EntryId id) {
  if (id != first_) {
    rest_.erase(std::lower_bound(rest_.begin(), rest_.end(), id));
    return true;
  }
  if (rest_.empty()) return false;
  first_ = rest_.front();
  rest_.erase(rest_.begin());
  return true;
}

void TargetFolderList::AddTo(std::unordered_map<std::size_t, EntryIds>& index, std::size_t key,
                             EntryId id) {
  const auto [found, added] = index.try_emplace(key, id);
  if (!added) found->second.Add(id);
}

int TargetFolderList::Count() const { return static_cast<int>(entries_.size()); }

const std::u16string& TargetFolderList::At(int index) const {
  if (index < 0 || index >= Count()) {
    throw Exception(u"List index out of bounds (" + platform::FromUtf8(std::to_string(index)) +
                    u")");
  }
  return entries_[static_cast<std::size_t>(index)].path;
}

std::optional<platform::FolderId> TargetFolderList::IdAt(int index) const {
  At(index);  // the same refusal outside the list
  return entries_[static_cast<std::size_t>(index)].folder;
}

std::size_t TargetFolderList::PositionOf(EntryId id) const {
  const auto position =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const Entry& entry, EntryId wanted) { return entry.id < wanted; });
  return static_cast<std::size_t>(position - entries_.begin());
}

int TargetFolderList::Find(const std::u16string& path) const {
  return Find(path, platform::GetFolderId(path));
}

int TargetFolderList::Find(const std::u16string& path, const std::optional<FolderId>& id) const {
  std::optional<std::size_t> first;  // position
  const bool by_identity = kDuplicatesByIdentity && id.has_value();
  if (by_identity) {
    const auto same_folder = by_folder_.find(*id);
    if (same_folder != by_folder_.end()) first = PositionOf(same_folder->second.front());
  }
  // With the identity known, only entries without one are left to compare
  // by text.
  if (!by_identity || entries_without_folder_ > 0) {
    const auto same_hash = by_text_.find(TextHash(path));
    if (same_hash != by_text_.end()) {
      const auto& key = TextKey(path);
      same_hash->second.ForEach([&](EntryId candidate) {
        const std::size_t position = PositionOf(candidate);
        if (first && position > *first) return false;
        const Entry& entry = entries_[position];
        if (by_identity && entry.folder) return true;
        if (TextKey(entry.path) != key) return true;
        first = position;
        return false;
      });
    }
  }
  return first ? static_cast<int>(*first) : -1;
}

void TargetFolderList::Append(const std::u16string& path) {
  Append(path, platform::GetFolderId(path));
}

void TargetFolderList::Append(const std::u16string& path, const std::optional<FolderId>& id) {
  const EntryId entry_id = next_id_++;
  AddTo(by_text_, TextHash(path), entry_id);
  if (!id) {
    ++entries_without_folder_;
  } else if (kDuplicatesByIdentity) {
    const auto [found, added] = by_folder_.try_emplace(*id, entry_id);
    if (!added) found->second.Add(entry_id);
  }
  entries_.push_back(Entry{path, id, entry_id});
}

void TargetFolderList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  const auto same_hash = by_text_.find(TextHash(entry.path));
  if (!same_hash->second.Remove(entry.id)) by_text_.erase(same_hash);
  if (!entry.folder) {
    --entries_without_folder_;
  } else if (kDuplicatesByIdentity) {
    const auto same_folder = by_folder_.find(*entry.folder);
    if (!same_folder->second.Remove(entry.id)) by_folder_.erase(same_folder);
  }
  entries_.erase(entries_.begin() + index);
}

void TargetFolderList::Clear() {
  entries_.clear();
  by_text_.clear();
  by_folder_.clear();
  entries_without_folder_ = 0;
  next_id_ = 0;
}

namespace {

// How many entries of one folder are read between two questions to the
// observer: enough that asking costs nothing, few enough that a folder of a
// million entries still answers a stop at once.
constexpr int kEntriesPerQuestion = 4096;

// The folders from the picked one down to the one being walked, by identity,
// so that a link leading back up the tree is recognised however it is named.
using WalkPath = std::vector<platform::FolderId>;

bool IsOnWalkPath(const WalkPath& walk_path, const std::optional<platform::FolderId>& id) {
  return id && std::find(walk_path.begin(), walk_path.end(), *id) != walk_path.end();
}

bool IsSubfolderEntry(const platform::DirEntry& entry) {
  return entry.directory && !entry.hidden && entry.name != u"." && entry.name != u"..";
}

class FolderWalk {
 public:
  FolderWalk(TargetFolderList& list, FolderWalkObserver* observer)
      : list_(list), observer_(observer) {}

  // Appends every not yet listed subfolder below `PathName`, recursively; a
  // subfolder already listed is neither added again nor walked. Returns
  // false once the observer has stopped the walk.
  bool AddSubDirList(std::u16string PathName) {
    if (Stopped()) return false;
    PathName = platform::WithTrailingDelimiter(std::move(PathName));
    platform::DirEnumerator enumeration(PathName, u"*.*");
    if (!enumeration.is_open()) return true;
    platform::DirEntry entry;
    int read = 0;
    while (enumeration.Next(entry)) {
      if (++read % kEntriesPerQuestion == 0 && Stopped()) return false;
      if (!IsSubfolderEntry(entry)) continue;
      const std::u16string child = PathName + entry.name;
      const std::optional<platform::FolderId> child_id = platform::GetFolderId(child);
      if (list_.Find(child, child_id) >= 0) continue;
      list_.Append(child, child_id);
      if (IsOnWalkPath(walk_path_, child_id)) continue;  // a link back up: not walked
      if (child_id) walk_path_.push_back(*child_id);
      const bool go_on = AddSubDirList(child);
      if (child_id) walk_path_.pop_back();
      if (!go_on) return false;
    }
    return true;
  }

  void Enter(const std::optional<platform::FolderId>& id) {
    if (id) walk_path_.push_back(*id);
  }

 private:
  bool Stopped() { return observer_ != nullptr && observer_->StopWalk(list_.Count()); }

  TargetFolderList& list_;
  FolderWalkObserver* observer_;
  WalkPath walk_path_;
};

}  // namespace

bool AddFolderTree(TargetFolderList& list, const std::u16string& picked,
                   FolderWalkObserver* observer) {
  const std::optional<platform::FolderId> picked_id = platform::GetFolderId(picked);
  if (list.Find(picked, picked_id) >= 0) return false;
  list.Append(picked, picked_id);
  FolderWalk walk(list, observer);
  walk.Enter(picked_id);
  walk.AddSubDirList(picked);
  return true;
}

}  // namespace morwick
