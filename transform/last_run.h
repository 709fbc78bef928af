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

// The last run recorded in the day logs of a log folder: the newest general
// day file ("YYYY-MM-DD.Log") that holds a "작업시작" record, its last such
// record, and the Pid of the header block above it. Its moves are the SUCC
// records of the same day's processing file ("YYYY-MM-DD처리결과.Log") that
// lie under a header block with that Pid and are stamped at or after the
// start (no "작업시작" of any process follows the last one in its file).
// The start is looked for as the log wrote it: where the code page holds
// no Hangul, as "????".
//
// A run past midnight: its later records are in the next day's processing
// file, under a header block the process opened there; when that file
// exists, its SUCC records under header blocks of the same Pid are the
// run's too (the next day's general file holds no "작업시작" of any process,
// or the last run would be there). A run longer than that is not followed
// further.
//
// Records are told apart by the header block above them only: while two
// processes write one day file (POSIX lets them; on Windows the second
// opening fails while the first holds the file), the records one writes
// after the other's opening lie under the other's header block. Those of
// the run's time that lie under another process's block are left out and
// counted in `left_out`, never taken as the run's; those another process
// wrote under the run's own block cannot be told from the run's and are
// taken (each still judged by PlanUndo like any record).
struct LastRun {
  std::u16string date;  // "YYYY-MM-DD"
  LogStamp start;
  int pid = 0;
  std::u16string general_log;                   // the day file holding the start
  std::vector<std::u16string> processing_logs;  // the files its records came from
  std::vector<std::u16string> folders;          // distinct, in the order of their first record
  std::vector<SourcedRecord> records;  // its SUCC records (cut short ones too), oldest first
  int left_out = 0;
  int MoveCount() const { return static_cast<int>(records.size()); }
};
// Nothing when no general day file of `log_folder` holds a "작업시작"
// record under a header block, or the folder cannot be read.
std::optional<LastRun> FindLastRun(const std::u16string& log_folder);

}  // namespace morwick
