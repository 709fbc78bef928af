// The undo plan: from the "SUCC" records of processing-result logs, the
// moves that put back what the runs did, and nothing else.
//
// Only processing-result logs are read. A log given as bytes or as a file
// is judged as a whole: it must begin with a header block (so an empty
// file is none: a day file gets its header block when it is opened), and
// every line after it must belong to a header block or to a record stamped,
// at level "I", with "SUCC", "FAIL" or "SIIP" in its function-name field
// (its inner line breaks are the record's own; the last record may be cut
// short, if what is left of it fits such a record). A log that is not
// (the general day log, any other text, a binary, a processing log whose
// CR LF became LF, so that it reads as one line) is refused with the first
// offending line's number, and then nothing is planned from any log.
//
// Records taken: "SUCC" records, message "[old path] >> [new path]"; FAIL
// and SIIP records and header blocks are read past.
//
// A record is refused, with its reason, and never guessed, when:
// - it was cut short (the file ended inside it);
// - it is longer than kMaxRecordUnits, longer than a record of two of the
//   longest paths Windows takes (32,767 units each) can be: it is read no
//   further than that bound and never kept;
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
// Cost: a log is read a buffer at a time, a record at a time; a move is
// kept as its two names in its folder's pool (see FolderMoves) and about
// 50 bytes besides, and the plan hands the pools over without a copy.
//
// Pure but for reading the files given by path; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_reader.h"
#include "transform/run_engine.h"

namespace morwick {

// The longest record read: the stamp, the level and the field (at most 41
// units), "[", "] >> [", "]", and two paths of at most 32,767 units, with
// room to spare.
inline constexpr std::size_t kMaxRecordUnits = 2 * 32767 + 128;
// The most of a refused record's text a plan gives (then kCutMark).
inline constexpr std::size_t kRefusedTextUnits = 200;
inline constexpr std::u16string_view kCutMark = u" [...]";

// A processing-result log's bytes and the name it is reported by.
struct LogSource {
  std::u16string name;
  std::string bytes;
};

// from: the name the record moved the file to; to: the name it had before.
using PlannedMove = NameMove;

struct PlannedFolder {
  std::u16string path;  // as the records wrote it, ending with the delimiter
  FolderMoves moves;    // in the order to make them
};

enum class Refusal {
  kCutShort,        // the file ended inside the record
  kTooLong,         // longer than kMaxRecordUnits
  kNotSplit,        // no split, or several, into two paths of one folder
  kNotHeldExactly,  // (Windows) a path holds "?"
  kNotRelated,      // neither name is the other's mapping
  kHistoryUnknown,  // another file was moved to the name its file held
};

struct RefusedRecord {
  std::u16string source;  // the log's name
  int line = 0;           // the record's first line (as `grep -n` counts)
  // The record as read (may hold line breaks), at most kRefusedTextUnits
  // of it: a longer one is cut there and ends with kCutMark.
  std::u16string text;
  bool text_cut = false;  // whether `text` was cut
  Refusal why = Refusal::kNotSplit;
  std::string reason;  // RefusalText(why)
};

// Whether a log given is a processing-result log.
enum class SourceVerdict {
  kProcessingLog,
  kNotProcessingLog,  // `reason` names the first line that is not one's
  kUnreadable,        // it could not be opened or read
};

struct SourceCheck {
  std::u16string name;
  SourceVerdict verdict = SourceVerdict::kProcessingLog;
  // Empty for a processing log; otherwise one English line, such as
  // "line 3 is not a header block or a SUCC, FAIL or SIIP record".
  std::string reason;
};

struct UndoPlan {
  // In the order of each folder's newest planned move, newest first; only
  // folders with a move. Empty unless AllProcessingLogs().
  std::vector<PlannedFolder> folders;
  std::vector<RefusedRecord> refused;  // in the order read; empty unless AllProcessingLogs()
  // One for each log given (as bytes or files), in the order given; none
  // for records already read.
  std::vector<SourceCheck> sources;
  int records_read = 0;  // records of every kind in the logs
  int moves_read = 0;    // "SUCC" records among them, accepted or refused
  int MoveCount() const;
  bool AllProcessingLogs() const;
};

// The reason of a refusal as one English line ("cannot be split one way
// only", ...).
std::string RefusalText(Refusal why);

// The plan for the logs, oldest first.
UndoPlan PlanUndo(const std::vector<LogSource>& logs);
// The same for day files by path (each reported by its path), read a buffer
// at a time.
UndoPlan PlanUndoFiles(const std::vector<std::u16string>& paths);
// A part of a processing log: the records under its header block `block`
// (its index among the file's header blocks), from that block's record
// `first_record` on (counted from 0).
struct LogSlice {
  std::u16string path;
  int block = 0;
  std::size_t first_record = 0;
};
// The plan for the records of the slices only (FindLastRun's), in the order
// given; each slice's log is judged whole, as by PlanUndoFiles.
UndoPlan PlanUndoSlices(const std::vector<LogSlice>& slices);

// Whether a day file's bytes are a processing-result log (the judgement
// above, without a plan).
SourceCheck CheckProcessingLog(std::u16string name, std::string_view bytes);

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
