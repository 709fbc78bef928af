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

}  // namespace morwick
