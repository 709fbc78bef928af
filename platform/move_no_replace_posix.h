// The POSIX no-replace move, shared by FolderHandle (names relative to an
// open folder) and the tests' MoveFileNoReplace (full paths): renameat2
// with RENAME_NOREPLACE, and where the file system refuses that flag, a
// link of the new name (which fails when it exists), then an unlink of the
// old one, with a marker file beside them for the time between the two (see
// move_no_replace_posix.cpp). A failure leaves both names as they were.
// `folder_fd` is AT_FDCWD or an open folder; byte names, NUL-terminated;
// thread-safe.
#pragma once

#include "platform/folder_handle.h"

namespace morwick::platform {

MoveError MoveNoReplaceAt(int folder_fd, const char* from, const char* to);

// The reason of a failed move for the errno a call of it left.
MoveError MoveErrorFromErrno(int error);

}  // namespace morwick::platform
