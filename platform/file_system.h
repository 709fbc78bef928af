// The file system under a run: what the run engine does to the disk goes
// through this interface and nothing else, the way a build tool's disk
// interface or a database's environment sits under it. The real one acts
// on the operating system's file system through FolderHandle; the dry run's
// answers from the real disk without changing it; the tests' fake injects
// faults.
//
// An implementation is used from one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_enum.h"
#include "platform/folder_handle.h"

namespace morwick::platform {

// One folder of a run, open from its start to its end.
class RunFolder {
 public:
  virtual ~RunFolder() = default;
  // The identity of the folder held, as FolderHandle::Id.
  virtual FolderId Id() const = 0;
  // The folder's plain files, as FolderHandle::ListFiles.
  virtual ListOutcome ListFiles(std::vector<std::u16string>& names) = 0;
  // As FolderHandle::MoveNoReplace.
  virtual MoveError MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) = 0;
  // As FolderHandle::SettleLeftoverMoves: before a run goes through the
  // folder's files, what a killed move left in it is settled.
  virtual void SettleLeftoverMoves() = 0;
  // As FolderHandle::EntryId.
  virtual std::optional<FolderId> EntryId(std::u16string_view name) = 0;
  // Whether the path the folder was opened by still leads to it.
  virtual bool StillAtItsPath() const = 0;
  // The same by the folder's name rather than its identity, as
  // FolderHandle::NamedAt: for a file system whose identities are made up.
  virtual bool NamedAtItsPath() const = 0;

  // What only a look ahead asks (the survey, the dry run); a folder that
  // cannot tell answers as the defaults do.
  // The plain files as ListFiles, and the hidden entries from the same
  // pass, as FolderHandle::ListFiles with `hidden`; `folders` gets the
  // subfolders too where the folder can tell them (as FolderHandle::ListFiles
  // with `folders`), and is left empty (nothing) where it cannot.
  virtual ListOutcome ListEntries(std::vector<std::u16string>& names,
                                  std::vector<HiddenEntry>& hidden,
                                  std::optional<std::vector<std::u16string>>& folders) {
    hidden.clear();
    folders.reset();
    return ListFiles(names);
  }
  // As FolderHandle::HasEntry.
  virtual bool HasEntry(std::u16string_view name) { return EntryId(name).has_value(); }
  // As FolderHandle::Writable.
  virtual bool Writable() const { return true; }
  // As FolderHandle::HeldByAnother.
  virtual bool HeldByAnother(std::u16string_view name) {
    (void)name;
    return false;
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens the folder at `path` (with or without trailing delimiter); null
  // when it cannot be opened.
  virtual std::unique_ptr<RunFolder> OpenFolder(const std::u16string& path) = 0;
  // The identity of the folder at `path`, following links; nothing when it
  // cannot be read.
  virtual std::optional<FolderId> FolderIdOf(const std::u16string& path) = 0;
};

// The operating system's file system. Shared; stateless.
FileSystem& RealFileSystem();

}  // namespace morwick::platform
