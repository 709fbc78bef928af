// The folders an undo may act in: the folders the operator named and every
// folder below one, reached from it without a link. A log is read as
// written by anyone, and a folder path in a record can hold any text (a
// line break and a record of its own above all), so the plan's folders are
// judged here against the named folders, never trusted by themselves.
//
// A planned folder's path is first made full by the same rules as a named
// folder's (platform::FullFolderPath: no ".", "..", doubled delimiters), so
// that no spelling leads out of a named folder by its text. It is inside a
// named folder when it is that folder or its text continues that folder's
// text after a delimiter (POSIX: exactly; Windows: ignoring letter case, as
// the folder list does). Then every part of it below the named folder is
// looked at without following links: a symbolic link (Windows: any reparse
// point, a junction too) there refuses the folder, whatever it leads to. The
// named folder itself may be a link: the operator named it.
//
// The identity found for an accepted folder is the one the undo's run
// enters it by (a folder replaced after this check is not entered).
//
// Reads the file system; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dir_enum.h"

namespace morwick {

enum class ScopeVerdict {
  kInside,       // inside a named folder, reached without a link
  kOutside,      // not a named folder nor below one
  kThroughLink,  // below a named folder, but a link stands on the way
  kMissing,      // below a named folder, but not (or no longer) a folder there
};

// One English phrase for a verdict that refuses ("outside the folders
// named", ...); empty for kInside.
std::string ScopeVerdictText(ScopeVerdict verdict);

struct ScopedFolder {
  ScopeVerdict verdict = ScopeVerdict::kOutside;
  std::u16string path;                   // made full; set for kInside
  std::optional<platform::FolderId> id;  // the folder's identity; set for kInside
};

class UndoScope {
 public:
  // `named`: the named folders as full paths (platform::FullFolderPath).
  explicit UndoScope(std::vector<std::u16string> named);

  // Where the folder a record names (`recorded`, as the record wrote it,
  // with or without its trailing delimiter) stands.
  ScopedFolder Judge(const std::u16string& recorded) const;

 private:
  std::vector<std::u16string> named_;  // each with its trailing delimiter
};

}  // namespace morwick
