// The dry run's file system: reads folders from the real disk and answers
// every move as the real one would answer it now, without changing
// anything. Within a folder it keeps the names that earlier moves took and
// freed, so that a name taken only by an earlier file of the same run
// fails as it would. A move the real file system would refuse for reasons
// the disk does not show beforehand (permissions, a file held open by
// another program) is answered as a move.
//
// Not thread-safe.
#pragma once

#include <memory>

#include "platform/file_system.h"

namespace morwick::platform {

// Reads through `disk`, which must outlive the result.
std::unique_ptr<FileSystem> NewWouldMoveFileSystem(FileSystem& disk);

}  // namespace morwick::platform
