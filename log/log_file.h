// TLogFile: one text log file per calendar day, in a folder derived from the
// executable's path.
//
// Files are opened when first needed (the first record, or a new suffix) and
// stay open until the date changes or the object is freed. Each opening
// appends a header block, on a line of its own even when the file ended
// inside a line. Every record is one line (CR LF), written and flushed on
// its own, and is in the file whole or not at all. A record that passes the
// level filter but does not reach the file is lost: it is counted, and the
// last one is kept for the caller to show. No operation raises an error to
// its caller.
//
// Thread-safety: the Write, WriteMsg, CopyCurrentLogData, EnsureOpen,
// OpenFileId, LostRecordCount and LastLostRecord operations may be called
// from several threads. Several threads build their records side by side:
// the first in the object's own buffers, one that finds those in use in a
// lane, buffers of its own. The writes themselves go out one at a time,
// under the object's lock, each record its one write: a write cut short is
// then the file's last bytes, which its writer cuts off again, and a
// process killed in a write (a fatal signal may stop a write at a page's
// end) leaves its piece last, with no record of its own glued to it.
// Opening, closing and a lost record's bookkeeping take the same lock. ChangeSuffix,
// SetAppVersion, DeleteOldLogFile, the properties, construction and
// destruction are not thread-safe; call them only while no other thread
// uses the object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/format.h"
#include "log/record_buffer.h"
#include "log/short_lock.h"
#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/dir_enum.h"

namespace morwick {

enum TLogLevel { lgNone = 0, lgError = 1, lgInfomation = 2, lgDebug = 3 };

// One-character level marks, indexed by TLogLevel: " ", "E", "I", "D".
extern const std::array<std::u16string_view, 4> GvLogLevelString;

// Anything that can be named as a record's sender; only its class name is
// used ("TForm1" for the main window, "TLogFile" for the log object).
class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::u16string ClassName() const = 0;
};

// An in-memory byte stream, the target of CopyCurrentLogData.
struct TMemoryStream {
  std::string data;
  std::size_t position = 0;
};

class TLogFile : public TObject {
 public:
  // Where a log object lives: the system's values by default, replaced in
  // tests and by the command-line tool's --log-dir.
  struct Environment {
    std::u16string executable_path;            // "" = the running program's
    std::optional<std::u16string> log_folder;  // overrides the derived folder
    const platform::Clock* clock = nullptr;    // nullptr = the system clock; must outlive
                                               // the object
    std::optional<int> process_id;             // nothing = the program's own
    // Makes the writer for each opening; empty = the operating system's.
    std::function<std::unique_ptr<platform::AppendFile>()> new_writer;
  };

  // Touches no folder and no file.
  TLogFile(TLogLevel LogLevel, std::u16string Suffix);
  TLogFile(TLogLevel LogLevel, std::u16string Suffix, Environment environment);
  ~TLogFile() override;
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  std::u16string ClassName() const override { return u"TLogFile"; }

  // The log folder: the executable's folder, its name up to the first ".",
  // the delimiter, "LogFiles" and the delimiter. Changes nothing.
  std::u16string GetLogPath() const;

  int AutoDeleteDay() const { return FAutoDeleteDay; }
  void SetAutoDeleteDay(int days) { FAutoDeleteDay = days; }
  TLogLevel LogLevel() const { return FLogLevel; }
  void SetLogLevel(TLogLevel level) { FLogLevel = level; }
  // Full path of the current (or last tried) day file; "" before the first opening.
  std::u16string FileName() const;
  // Whether the day's file is open with its header block written.
  bool IsOpen() const { return FOpenFlag; }
  // Opens today's file (header block included) unless it is open already,
  // as the next record would; true when it is open afterwards.
  bool EnsureOpen();
  // The identity of the open day file, by which a run tells its own log
  // among the files it handles; nothing while no file is open.
  std::optional<platform::FolderId> OpenFileId() const;

  // Records of this object, since its construction, that passed the level
  // filter but did not reach the file whole: the day file could not be
  // opened, the write failed or was cut short, or (POSIX) the file had been
  // deleted while open. Cheap: a run asks after every file.
  std::uint64_t LostRecordCount() const;
  // "<day file path>: <record>" for the last lost record, the record as it
  // would have been written (without its CR LF); "" while none was lost.
  std::u16string LastLostRecord() const;

  // Copies the current log file into `Stream` (position 0); leaves the
  // stream's content as it was when no file can be read.
  void CopyCurrentLogData(TMemoryStream& Stream);

  void Write(const std::u16string& Msg, TLogLevel LogLevel);
  void Write(const std::u16string& FunName, const std::u16string& Msg, TLogLevel LogLevel);
  void Write(const TObject& Sender, const std::u16string& Msg, TLogLevel LogLevel);
  // `Args` is a FormatArgs or a braced list at the call; a record written
  // for every file passes its texts Borrowed, in a braced list, and costs no
  // allocation.
  void Write(const std::u16string& FunName, const std::u16string& FormatStr, FormatArgList Args,
             TLogLevel LogLevel);
  void Write(const TObject& Sender, const std::u16string& FormatStr, FormatArgList Args,
             TLogLevel LogLevel);
  void WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& FormatStr,
                FormatArgList Args);
  void WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& Msg);

  // Switches to another file-name suffix and opens its file at once (header
  // block included); the same suffix does nothing.
  void ChangeSuffix(const std::u16string& Suffix);
  // Deletes the log folder's day files (a name of "YYYY-MM-DD" in digits,
  // any suffix, ".Log") whose names sort before today minus max(ADelDay, 3)
  // days as "YYYY-MM-DD". Other programs' files in the folder stay.
  void DeleteOldLogFile(int ADelDay);
  // Sets the version shown in the header block; while none is set, also
  // writes an "Application Version" record.
  void SetAppVersion(const std::u16string& AVer);

 private:
  // What one record is built in: a formatted record's message, the
  // record's bytes, the last stamp made and its bytes.
  struct Scratch {
    std::u16string message;
    RecordBuffer bytes;
    bool stamp_valid = false;
    platform::LocalDateTime stamp_time;
    std::u16string stamp;
    RecordBuffer stamp_bytes;
  };
  // The scratch a writing thread holds for one record: the object's own
  // when free, otherwise a lane. See the top of the file.
  class ScratchHold {
   public:
    explicit ScratchHold(TLogFile& log);
    ~ScratchHold();
    ScratchHold(const ScratchHold&) = delete;
    ScratchHold& operator=(const ScratchHold&) = delete;
    Scratch& scratch() { return *scratch_; }

   private:
    TLogFile& log_;
    Scratch* scratch_;
    std::unique_ptr<Scratch> lane_;
  };

  // True when the day's file is open (opening it first when needed, or again
  // on a new date); false when it cannot be opened and the record is dropped.
  // `now` gets the clock's reading that the record's stamp is to show: the
  // one the test was made with, or, after an opening, a fresh one, so that
  // no record is stamped before the header block above it. Under the lock.
  bool CheckFile(platform::LocalDateTime& now);
  // Whether the day file of `now`'s date is open, so that a record can be
  // written without opening anything. Under the lock.
  bool OpenFor(const platform::LocalDateTime& now) const;
  // Closes the current file and opens today's, appending to it, header
  // block first; then the automatic deletion pass. Never throws.
  bool OpenDayFile();
  // Releases the file; FOpenFlag is false afterwards in every case.
  void CloseLogFile();
  // The record lines with and without the function-name field. Filtered by
  // level; a failed write re-opens the file and loses the record. Never throw.
  void WriteLog(Scratch& scratch, const std::u16string& FunName, const std::u16string& Msg,
                TLogLevel LogLevel);
  void WriteLog2(Scratch& scratch, const std::u16string& Msg, TLogLevel LogLevel);

  platform::LocalDateTime Now() const;
  // Appends "[HH:NN:SS ZZZ]" for `now` to `text`: the stamp of the header
  // block, of every record and of a lost one's text.
  void AppendStamp(std::u16string& text, const platform::LocalDateTime& now) const;
  // Appends the stamp of `now` to the record in `scratch`.
  void AppendRecordStamp(Scratch& scratch, const platform::LocalDateTime& now) const;
  // Hands one record (all its physical lines and the final CR LF) to the
  // writer as a single write; false when the writer refused it.
  bool WriteRecord(const std::u16string& text);
  // Ends the record built in `scratch` with its CR LF and hands it to
  // `writer` as a single write; false when the writer refused it.
  bool WriteLine(Scratch& scratch, platform::AppendFile& writer);

  // What a record line holds after its stamp: the level mark, ":", the
  // function-name field and ":" when there is one, and the message; or, for
  // a message line, " ", its tag, " " and the message.
  struct RecordLine {
    bool message_line = false;
    std::u16string_view lead;                  // the level mark, or the message line's tag
    const std::u16string* fun_name = nullptr;  // null: no function-name field
    std::u16string_view message;
  };
  // Lays `line` out after its stamp into `out`, which takes text pieces,
  // single ASCII characters and runs of blanks: the one layout behind the
  // record's bytes and behind the text of a lost one.
  template <typename Out>
  static void LayOut(Out& out, const RecordLine& line);
  // Builds the record in `scratch`, stamped with `now`.
  void BuildRecord(Scratch& scratch, const RecordLine& line,
                   const platform::LocalDateTime& now) const;
  // Counts `line`, stamped with `now`, as lost, and keeps its text as the
  // last lost record. Never throws. Under the lock.
  void NoteLostRecord(const RecordLine& line, const platform::LocalDateTime& now);
  // WriteLog (with `FunName`) and WriteLog2 (FunName null): the stamp, the
  // level mark, the function-name field when there is one, and `Msg`.
  void WriteLevelLine(Scratch& scratch, TLogLevel LogLevel, const std::u16string* FunName,
                      std::u16string_view Msg);
  // The Write variants with format arguments; a format that cannot be
  // filled becomes an exception record instead.
  void WriteFormatted(const std::u16string& FunName, const std::u16string& FormatStr,
                      FormatArgList Args, TLogLevel LogLevel);
  // Both WriteMsg variants; `Args` is null when `text` is the message itself.
  void WriteMessageLine(Scratch& scratch, const std::u16string& SendRecvGbn,
                        const std::u16string& text, const FormatArgList* Args);

  // A lane for a thread that finds the object's own scratch in use: an idle
  // one, or a new one.
  std::unique_ptr<Scratch> TakeLane();
  void GiveBackLane(std::unique_ptr<Scratch> lane);

  Environment FEnvironment;
  const platform::Clock* FClock;

  TLogLevel FLogLevel;
  std::u16string FFilepath;
  std::u16string FFileName;
  std::unique_ptr<platform::AppendFile> FLogFile;
  std::optional<std::int64_t> FFileCreateDay;  // days since 1970-01-01
  platform::LocalDateTime FFileCreateDate;     // the reading FFileCreateDay comes from
  std::u16string FSuffix;
  // Held for each record's write, for the openings and closings of the
  // day file and for a lost record's bookkeeping; not while records are
  // built.
  mutable ShortLock FCriticalSection;
  // Held by the thread that builds its record in FScratch.
  ShortLock FMainBusy;
  bool FOpenFlag = false;
  std::u16string FAppVersion;
  int FAutoDeleteDay = 31;  // days; see SetAutoDeleteDay

  // Taken once: a record is built on every file a run handles.
  std::u16string FTimeSeparator;
  // The object's own scratch, kept between records so that a record costs
  // no allocation once it has grown to a record's length; and the lanes
  // not in use, under their own lock (held only to take or give one back).
  Scratch FScratch;
  std::mutex FLanesLock;
  std::vector<std::unique_ptr<Scratch>> FIdleLanes;

  // Records lost since construction, and the last one's text (see
  // LastLostRecord; written under the lock).
  std::atomic<std::uint64_t> FLostRecords{0};
  std::u16string FLastLostRecord;
};

}  // namespace morwick
