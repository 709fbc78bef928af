// Finding the last run recorded in the day logs of a log folder, for
// `morwick-cli undo --last`.
//
// Pure but for reading the folder; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log/log_reader.h"
#include "transform/undo_plan.h"

namespace morwick {

// The last run is found by the logs' own structure, never by their time
// stamps (a clock set back, or two clocks, would mislead any comparison of
// them):
// - Its start is the last "작업시작" line under a header block in the
//   newest general day file ("YYYY-MM-DD.Log") that has one; the block's
//   Pid and the start line's sender (its function-name field) are the run's.
//   The start is looked for as the log wrote it: where the code page holds
//   no Hangul, as "????".
// - Its records are those of the same day's processing file
//   ("YYYY-MM-DD처리결과.Log") under the last header block of that Pid, and,
//   for a run past midnight, those under the first block of that Pid in the
//   next day's two files.
// - A run writes, for each file it handles, one processing record and one
//   activity line in the general log, in the same order in both files (the
//   line of a SUCC "[old] >> [new]" record is "old"; of a FAIL "old", "old -
//   FAIL"; of a SIIP "old", "old - SKIP"). So the records of each run of a
//   block are told by counting: a command-line run opens its day files and
//   writes a header block of its own, and is the only run of its block;
//   the window keeps its day files open for its whole session, and its last
//   run's records are those that follow the ones matched to the lines
//   before its last start.
//
// Where the logs cannot tell which records are the run's, nothing is
// guessed: the search says why (`unclear`). That is so when any activity
// line of the run's blocks comes from another sender (another program wrote
// the day file at the same time, which POSIX allows), when a line and a
// record do not pair up (a line or record lost, or a second writer of the
// same sender), or when another block after the run's, or on the next day,
// holds records. Only the last processing record may lack its line (the
// run was killed between the two), and a line or record cut short by a
// kill may end either file.
struct LastRun {
  std::u16string date;  // "YYYY-MM-DD" of the start
  LogStamp start;       // as the start line shows it, for the operator only
  int pid = 0;
  std::u16string general_log;  // the day file holding the start
  // Where its records lie in the processing files, oldest first: the plan
  // is made from them (PlanUndoSlices), so that they are read a buffer at a
  // time rather than held.
  std::vector<LogSlice> slices;
  int moves = 0;  // its SUCC records, cut short ones too
};

struct LastRunSearch {
  std::optional<LastRun> run;  // the last run, when the logs tell it
  std::string unclear;         // otherwise, when a run was found but not told apart: why
};

// Neither set when no general day file of `log_folder` holds a "작업시작"
// record under a header block, or the folder cannot be read.
LastRunSearch FindLastRun(const std::u16string& log_folder);

}  // namespace morwick
