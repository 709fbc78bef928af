// A folder held open for one run's folder: its listing, its identity and the
// moves of its files, all through the one handle, so that a folder swapped
// for another (or for a link) after it was opened is never acted on, and a
// move looks up the two names alone.
//
// POSIX: the folder is opened with O_RDONLY | O_DIRECTORY, following a link
// at its path as the folder list does. The listing reads that descriptor;
// the moves rename relative to it with renameat2(RENAME_NOREPLACE); where
// the file system refuses that flag, a link of the new name and an unlink
// of the old, which never replace either, with a marker file beside them
// that lets a later move finish a move cut short between the two (see
// MoveNoReplace). A plain rename, which replaces an existing target, is
// never used.
//
// Win32: the folder is opened with FILE_FLAG_BACKUP_SEMANTICS and without
// FILE_SHARE_DELETE, so that nobody can rename or delete it while the
// handle is held; MoveFileW gets the two full paths.
//
// A handle whose folder could not be opened lists nothing, has no identity
// and fails every move with kFolderNotOpen, touching nothing. A failed move
// leaves both names as they were.
//
// Not thread-safe per object (it keeps conversion buffers between moves);
// separate objects may be used on separate threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_enum.h"

namespace morwick::platform {

// Why a move did not happen.
enum class MoveError {
  kNone,           // moved
  kTargetExists,   // an entry of the new name exists (a dangling link too)
  kSourceMissing,  // no entry of the old name
  kInUse,          // another program holds the file (Windows sharing)
  kDenied,         // no permission, or a read-only file system
  kFolderNotOpen,  // the handle's folder could not be opened
  kInvalidName,    // a name the system cannot take (U+0000, a delimiter, ...)
  kNameTooLong,    // the new name is longer than the system allows (NameTooLong)
  kNoSpace,        // no room left on the disk (or in the user's quota) for the folder to grow
  kOther,          // anything else the system reported
};

// A short English description of `error` ("target exists", ...).
std::u16string_view MoveErrorText(MoveError error);

// An entry that the listing of plain files leaves out for being hidden ("."
// and ".." are none).
struct HiddenEntry {
  std::u16string name;
  bool directory = false;  // by the listing's own test: a link to a directory is one
};

enum class ListOutcome {
  kComplete,  // every entry was read
  kFailed,    // the folder could not be read, or reading stopped part way
};

class FolderHandle {
 public:
  // Opens `folder` (with or without trailing delimiter). is_open() tells
  // whether that worked.
  explicit FolderHandle(const std::u16string& folder);
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  bool is_open() const;
  // The identity of the opened folder (the one the handle holds, whatever
  // its path leads to now); nothing when not open.
  std::optional<FolderId> Id() const;

  // Empties `names`, then appends the name of every entry of the folder that
  // is neither hidden nor a directory (a link to a directory counts as one),
  // in the file system's order, as the folder scan would list them. "." and
  // ".." never appear. On kFailed, `names` keeps what was read before.
  ListOutcome ListFiles(std::vector<std::u16string>& names);
  // The same, and, when `hidden` is given, the hidden entries too, emptied
  // first and gathered in the same pass over the folder. POSIX: a hidden
  // entry's type costs a stat only where the directory entry does not tell
  // it (a link, an unknown type), as for the files.
  // When `folders` is given too, it is emptied and gets the name of every
  // other entry left out, a directory (a link to a directory counts as
  // one) that is not hidden: the three lists then hold every entry.
  ListOutcome ListFiles(std::vector<std::u16string>& names, std::vector<HiddenEntry>* hidden,
                        std::vector<std::u16string>* folders = nullptr);

  // Renames the file `name_from` of this folder to `name_to` in the same
  // folder, never replacing. Names without folder.
  //
  // A move the link fallback began and could not finish (the process was
  // killed between the link and the unlink) leaves one file under both
  // names and the fallback's marker naming the two. A later move between
  // those two names, in either direction, that finds the new name held by
  // the very file of the old name finishes it: the old name is removed, the
  // marker too, and the result is kNone. Without the marker the same pair
  // (a user's own hard links) gives kTargetExists and loses no name. While
  // another process is moving the same pair by link, kInUse.
  MoveError MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to);

  // Settles what a link-fallback move killed mid-way left in this folder
  // (see MoveNoReplace): each leftover marker of the fallback whose move was
  // complete or never made is removed. One whose move was cut short between
  // its link and its unlink stays for the pair's next move, which finishes
  // the move, so that it is recorded as one. A marker a live move holds, and
  // anything that only looks like a marker (another content, owner or type,
  // a link), are left alone. Returns the number of markers removed. Win32
  // moves without a fallback: nothing to do, 0. POSIX: the markers are
  // those the last ListFiles met when one was made since the last settling
  // (a run lists a folder, then settles it), else it lists them itself.
  int SettleLeftoverMoves();

  // The identity of the entry `name` of this folder, not following a link;
  // nothing when there is no such entry or it cannot be read.
  std::optional<FolderId> EntryId(std::u16string_view name);
  // Whether the folder has an entry `name` (a link counts, dangling or
  // not), as a no-replace move would find it; cheaper than EntryId on
  // Windows, where it opens nothing.
  bool HasEntry(std::u16string_view name);

  // Whether this process may make and remove entries in the folder now, as
  // a move needs. POSIX: write and search permission for the effective user
  // (root has them everywhere) on a file system not mounted read-only.
  // Win32: true; whether a move is allowed shows only when it is tried.
  bool Writable() const;

  // Whether another program holds the file `name` of this folder so that it
  // cannot be moved now. Win32: the file is open without FILE_SHARE_DELETE
  // (the sharing violation MoveFileW would meet); the test opens it for
  // deletion and closes it at once. POSIX: nothing holds a file against a
  // rename, so false.
  bool HeldByAnother(std::u16string_view name);

  // Whether `path` (the folder's path, as opened) still leads to the folder
  // this handle holds. False when it leads elsewhere or nowhere.
  bool StillAt(const std::u16string& path) const;
  // The same, told by the name the system has for the held folder now
  // (Linux: its /proc/self/fd entry; Windows: its final path) rather than
  // by its identity, for a file system whose identities are made up anew:
  // true only when `path` is that name itself, with no link and no mount
  // of another folder anywhere on it (letter case ignored on Windows).
  // False where the system cannot name the folder (POSIX but Linux).
  bool NamedAt(const std::u16string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morwick::platform
