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

// Whether `name` (a name without folder) has the form of the fallback's
// marker names, so may be one.
bool IsMoveMarkerName(const char* name);

// What SettleLeftoverMarker did with an entry of a folder.
enum class LeftoverMarker {
  kNotOurs,        // no marker of this folder's fallback: left as it is
  kInUse,          // a live mover holds it: left as it is
  kLeftToItsMove,  // a move cut short between link and unlink: left for
                   // the run's move of the pair to finish and record
  kRemoved,        // its move was complete or never made: the marker removed
  kFailed,         // a marker, but the old name or the marker could not go
};

// Deals with the entry `name` of the open folder `folder_fd` when it is a
// marker a killed fallback move left: a regular file of this process's
// user, of one link, whose record names two entries of this folder that
// hash to its name. When both names lead to the record's file, the move was
// cut short between its link and its unlink: that is left to a move of the
// pair (MoveNoReplaceAt finishes it), so that the run that finishes it
// records it. Otherwise the move is complete or never happened: the names
// are left as they are and the marker is removed. Anything else at the
// name is never changed.
LeftoverMarker SettleLeftoverMarker(int folder_fd, const char* name);

}  // namespace morwick::platform
