// The undo plan: from the "SUCC" records of processing-result logs, the
// moves that put back what the runs did, and nothing else.
//
// Records taken: "SUCC" in the function-name field at level "I", message
// "[old path] >> [new path]". Every other record (FAIL, SIIP, other
// programs' records, lines that are no records, header blocks) is ignored.
//
// A record is refused, with its reason, and never guessed, when:
// - it was cut short (the file ended inside it);
// - its message cannot be split one way only into two paths of the same
//   folder (same text up to and including the last delimiter: "/" on POSIX;
//   "\" or "/" on Windows) with two non-empty names; a name may hold
//   "] >> [", so every split is tried;
// - (Windows) a path holds "?": the log's code page could not hold a
//   character of it, so it names no file exactly (a character the code
//   page wrote as a look-alike, "a" for "ā", cannot be told: such a record
//   names another file, which its move touches only as a restore or a
//   transform would);
// - its names are not related by the name scheme: neither is the forward or
//   the reverse mapping of the other (each mapping only where its test lets
//   it map). Such a record can only be forged (a file name holding a line
//   break and a record of its own); the moves planned are all ones that a
//   transform, a restore or an undo could make anyway.
//
// The plan follows each file by its name through the accepted records,
// oldest first (logs in the order given, records in file order), one chain
// of moves per file and folder. A step that the chain's next step undoes
// (x -> y, then y -> x: an undo's own records) cancels with it, so an undo
// given the log that also holds its own records plans nothing for the files
// it put back. What is left of each chain is planned reversed: the record's
// new name back to its old name, newest record first (a -> b -> c gives
// c -> b, then b -> a).
//
// When a record moves a file to a name that another chain still holds (its
// file must have left that name without a record: moved by hand, or its
// record is in a log not given), that chain's later history is unknown: its
// remaining steps are refused ("another file was moved to its name later")
// rather than guessed, and the new record starts a chain of its own.
//
// Names and folders are compared exactly, code unit by code unit (also on
// Windows, where the file system ignores letter case: the runs write one
// spelling of a folder for both paths of a record).
//
// Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_reader.h"
#include "transform/run_engine.h"

namespace morwick {

// A processing-result log's bytes and the name it is reported by.
struct LogSource {
  std::u16string name;
  std::string bytes;
};

// A record and the log it was read from.
struct SourcedRecord {
  std::u16string source;
  LogRecord record;
};

// from: the name the record moved the file to; to: the name it had before.
using PlannedMove = NameMove;

struct PlannedFolder {
  std::u16string path;             // as the records wrote it, ending with the delimiter
  std::vector<PlannedMove> moves;  // in the order to make them
};

enum class Refusal {
  kCutShort,        // the file ended inside the record
  kNotSplit,        // no split, or several, into two paths of one folder
  kNotHeldExactly,  // (Windows) a path holds "?"
  kNotRelated,      // neither name is the other's mapping
  kHistoryUnknown,  // another file was moved to the name its file held
};

struct RefusedRecord {
  std::u16string source;  // the log's name
  int line = 0;           // the record's first line (as `grep -n` counts)
  std::u16string text;    // the record as read (may hold line breaks)
  Refusal why = Refusal::kNotSplit;
  std::string reason;  // RefusalText(why)
};

struct UndoPlan {
  // In the order of each folder's newest planned move, newest first; only
  // folders with a move.
  std::vector<PlannedFolder> folders;
  std::vector<RefusedRecord> refused;  // in the order read
  int records_read = 0;                // records of every kind in the logs
  int moves_read = 0;                  // "SUCC" records among them, accepted or refused
  int MoveCount() const;
};

// The reason of a refusal as one English line ("cannot be split one way
// only", ...).
std::string RefusalText(Refusal why);

// The plan for the logs, oldest first.
UndoPlan PlanUndo(const std::vector<LogSource>& logs);
// The same for records already read (FindLastRun's), oldest first.
UndoPlan PlanUndo(const std::vector<SourcedRecord>& records);

// A "SUCC" record's message split into its two paths, each as folder (with
// its delimiter) and name.
struct RecordedMove {
  std::u16string folder;
  std::u16string old_name;
  std::u16string new_name;
};
// The one split of `message` ("[old] >> [new]") into two paths of one
// folder; nothing when there is none or more than one.
std::optional<RecordedMove> SplitMoveMessage(std::u16string_view message);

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
