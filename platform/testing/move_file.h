// The no-replace move with two full paths, for the platform's own tests:
// the runs move names inside an open folder (FolderHandle::MoveNoReplace),
// and these tests reach the same move without opening one. Defined in the
// platform library; nothing but tests calls it.
#pragma once

#include <string>

namespace morwick::platform::testing_only {

// Renames `from` to `to` (both in the same folder). Returns true when the
// file now has the new name. Never replaces an existing `to` and never
// copies: MoveFileW without flags on Windows; on POSIX the move of
// move_no_replace_posix.h (renameat2(RENAME_NOREPLACE), or link(2) +
// unlink(2) with its marker where the file system refuses that flag);
// where neither works the move fails and both names are as they were.
bool MoveFileNoReplace(const std::u16string& from, const std::u16string& to);

}  // namespace morwick::platform::testing_only
