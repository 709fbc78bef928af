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

int TargetFolderList::Count() const { return static_cast<int>(entries_.size()); }

const std::u16string& TargetFolderList::At(int index) const {
  if (index < 0 || index >= Count()) {
    throw Exception(u"List index out of bounds (" + platform::FromUtf8(std::to_string(index)) +
                    u")");
  }
  return entries_[static_cast<std::size_t>(index)];
}

int TargetFolderList::Find(const std::u16string& path) const {
  const auto found = index_.find(FoldLetterCase(path));
  if (found == index_.end()) return -1;
  const EntryId first_id = found->second.front();
  const auto position = std::lower_bound(ids_.begin(), ids_.end(), first_id);
  return static_cast<int>(position - ids_.begin());
}

void TargetFolderList::Append(const std::u16string& path) {
  const EntryId id = next_id_++;
  index_[FoldLetterCase(path)].push_back(id);
  entries_.push_back(path);
  ids_.push_back(id);
}

void TargetFolderList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  const auto position = static_cast<std::size_t>(index);
  const auto key = index_.find(FoldLetterCase(entries_[position]));
  std::vector<EntryId>& same_text = key->second;
  same_text.erase(std::lower_bound(same_text.begin(), same_text.end(), ids_[position]));
  if (same_text.empty()) index_.erase(key);
  entries_.erase(entries_.begin() + index);
  ids_.erase(ids_.begin() + index);
}

void TargetFolderList::Clear() {
  entries_.clear();
  ids_.clear();
  index_.clear();
  next_id_ = 0;
}

namespace {

// The folders from the picked one down to the one being walked, by identity,
// so that a link leading back up the tree is recognised however it is named.
using WalkPath = std::vector<platform::FolderId>;

bool IsOnWalkPath(const WalkPath& walk_path, const std::optional<platform::FolderId>& id) {
  return id && std::find(walk_path.begin(), walk_path.end(), *id) != walk_path.end();
}

bool IsSubfolderEntry(const platform::DirEntry& entry) {
  return entry.directory && !entry.hidden && entry.name != u"." && entry.name != u"..";
}

// Appends every not yet listed subfolder below `PathName`, recursively; a
// subfolder already listed is neither added again nor walked.
void AddSubDirList(TargetFolderList& list, std::u16string PathName, WalkPath& walk_path) {
  PathName = platform::WithTrailingDelimiter(std::move(PathName));
  platform::DirEnumerator enumeration(PathName, u"*.*");
  if (!enumeration.is_open()) return;
  platform::DirEntry entry;
  while (enumeration.Next(entry)) {
    if (!IsSubfolderEntry(entry)) continue;
    const std::u16string child = PathName + entry.name;
    if (list.Find(child) >= 0) continue;
    list.Append(child);
    const std::optional<platform::FolderId> child_id = platform::GetFolderId(child);
    if (IsOnWalkPath(walk_path, child_id)) continue;  // a link back up: listed, not walked
    if (child_id) walk_path.push_back(*child_id);
    AddSubDirList(list, child, walk_path);
    if (child_id) walk_path.pop_back();
  }
}

}  // namespace

bool AddFolderTree(TargetFolderList& list, const std::u16string& picked) {
  if (list.Find(picked) >= 0) return false;
  list.Append(picked);
  WalkPath walk_path;
  if (const auto picked_id = platform::GetFolderId(picked)) walk_path.push_back(*picked_id);
  AddSubDirList(list, picked, walk_path);
  return true;
}

}  // namespace morwick
