// The dry run: goes over the folder list as a run would (same scan, same
// forward or reverse test, same new names) and prints, for each file that
// would move, its old full path and its new name, marked " - EXISTS" when
// the move would fail because the new name is taken. A file the run would
// skip gets the run's own " - SKIP" line. Renames nothing and writes no log.
//
// Within a folder the dry run keeps track of the names that earlier moves
// would take and free, so that a name taken only by an earlier file of the
// same run is marked as well.
// Not thread-safe.
#pragma once

#include "cli/console.h"
#include "transform/folder_list.h"
#include "transform/run_engine.h"

namespace morwick::cli {

struct DryRunTally {
  long long would_move = 0;
  long long would_fail = 0;
  long long skipped = 0;
};

// `out` gets the lines (nullptr: quiet). Stops after the file in hand when a
// stop signal arrives; `stopped` then becomes true.
DryRunTally DryRun(RunDirection direction, const TargetFolderList& folders, LineOutput* out,
                   bool& stopped);

}  // namespace morwick::cli
