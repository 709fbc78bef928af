// Test entry points into the POSIX move's link-and-unlink fallback, which the
// move itself takes only where the file system refuses RENAME_NOREPLACE: the
// whole fallback on any file system, and its first half alone, which leaves
// the folder as a process killed between the link and the unlink would (one
// file under both names, and the marker naming them). Defined in the
// platform library; POSIX only; nothing but tests calls them.
#pragma once

#ifndef _WIN32

#include <string>

#include "platform/folder_handle.h"

namespace morwick::platform::testing_only {

// The fallback, relative to the open folder `folder_fd` (or AT_FDCWD).
MoveError MoveByLinkAt(int folder_fd, const char* from, const char* to);
// The same with two full paths in one folder.
MoveError MoveByLink(const std::string& from, const std::string& to);
// The marker and the link, without the unlink; kNone when both names are
// left on the file.
MoveError LinkWithoutUnlinkAt(int folder_fd, const char* from, const char* to);

}  // namespace morwick::platform::testing_only

#endif  // _WIN32
