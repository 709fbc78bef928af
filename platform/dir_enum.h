// Directory enumeration: the stand-in for FindFirstFileW / FindNextFileW /
// FindClose.
//
// An enumeration lists every entry of one folder whose name matches a
// pattern, "." and ".." included, in the order the file system delivers them.
// POSIX: "hidden" means the name begins with "."; "directory" means a
// directory or a symbolic link that leads to one. The type comes from the
// directory entry where the file system reports it; only unknown types and
// links cost a stat. Patterns: "*" and "?" wildcards, "*.*" matches every
// name (as on Windows); matching is case-sensitive on POSIX and ignores case
// on Windows.
//
// Not thread-safe per object; separate objects may be used on separate
// threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace morwick::platform {

struct DirEntry {
  std::u16string name;  // without folder, exactly as stored (see text.h)
  bool hidden = false;
  bool directory = false;
};

class DirEnumerator {
 public:
  // Opens an enumeration of `folder` (with or without trailing delimiter)
  // for names matching `pattern`. is_open() is false when the folder is
  // missing, cannot be read, or (Windows) no entry matches.
  DirEnumerator(const std::u16string& folder, const std::u16string& pattern);
  ~DirEnumerator();
  DirEnumerator(const DirEnumerator&) = delete;
  DirEnumerator& operator=(const DirEnumerator&) = delete;

  bool is_open() const;
  // Fills `entry` with the next matching entry and returns true; returns
  // false at the end of the folder and on any error (the enumeration is then
  // finished).
  bool Next(DirEntry& entry);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Identity of a folder, following links: device and inode on POSIX, volume
// serial and file id on Windows. Two paths name the same folder exactly when
// their ids are equal.
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// The id of the folder at `path`, or nothing when it cannot be read.
std::optional<FolderId> GetFolderId(const std::u16string& path);
// The same, but only when the entry at `path` is a folder itself and not a
// link to one (POSIX: a symbolic link; Windows: any reparse point, so a
// junction or a mount point too); nothing for a link, whatever it leads to.
// Links in the folder part of `path` are followed.
std::optional<FolderId> GetFolderIdNotFollowingLink(const std::u16string& path);

}  // namespace morwick::platform
