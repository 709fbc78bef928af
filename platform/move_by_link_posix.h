// The POSIX no-replace move, shared by MoveFileNoReplace (full paths) and
// FolderHandle (names relative to an open folder): renameat2 with
// RENAME_NOREPLACE, and where the file system refuses that flag, link the new
// name (which fails when it exists), then unlink the old one. When the old
// name cannot go, the new one is taken back, so a failure leaves both names
// as they were. `folder_fd` is AT_FDCWD or an open folder; byte names;
// thread-safe.
#pragma once

#include <string>

namespace morwick::platform {

bool MoveNoReplaceAt(int folder_fd, const char* from, const char* to);
// The fallback alone, for file systems without RENAME_NOREPLACE.
bool MoveByLinkAt(int folder_fd, const char* from, const char* to);
bool MoveByLink(const std::string& from, const std::string& to);

}  // namespace morwick::platform
