// TLogFile: day files, their openings and the records written into them.
//
// The writer of the open file is held in FLogFile exactly while FOpenFlag is
// true: an opening that fails after the file was opened (the header block
// could not be written) releases the writer at once, so a later opening of
// the same file is never blocked by a half-opened one.
//
// Each record, and each header block, is handed to the writer as one piece
// (all its lines with their CR LF), which the writer appends with a single
// write: that is the record's flush, and it keeps a record whole even when
// another process appends to the same day file.
//
// A run writes two or three records for every file it handles, so a record
// is built straight in the log encoding: the stamp, the level mark, the
// function-name field (cut or padded to 20 UTF-16 code units, as "%-20.20s"
// gives it) and the message are appended, each piece encoded on its own, to
// a byte buffer the object keeps, and the clock is read once per record.
// Encoding piece by piece gives the bytes of the whole line, since the
// pieces meet at ASCII characters (a surrogate pair cannot be split between
// them); the bytes are exactly those the record layouts give. A message
// with format arguments is filled into a text buffer the object keeps too.
//
// A record that does not reach the file (no file could be opened, the writer
// refused it) is counted as lost, and its text is built once more in UTF-16,
// through the same layout, for LastLostRecord: only a lost record pays that.
#include "log/log_file.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "log/civil_date.h"
#include "log/day_log_names.h"
#include "platform/dir_enum.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace morwick {

const std::array<std::u16string_view, 4> GvLogLevelString = {u" ", u"E", u"I", u"D"};

namespace {

// Openings delete old files automatically only above this age limit.
constexpr int kAutoDeleteThreshold = 10;
constexpr int kMinDeleteDays = 3;
constexpr std::size_t kHeaderStars = 88;
constexpr char16_t kLogFilesFolder[] = u"LogFiles";
constexpr char16_t kLineEnd[] = u"\r\n";
// CR LF in the log encoding: ASCII in each of them.
constexpr std::string_view kLineEndBytes = "\r\n";
constexpr std::size_t kFunctionNameWidth = 20;
// "[HH:NN:SS ZZZ]", with the system's time separator as its second and
// fourth argument.
constexpr std::u16string_view kStampFormat = u"[%.2d%s%.2d%s%.2d %.3d]";

std::int64_t DayNumber(const platform::LocalDateTime& time) {
  return DaysFromCivil(time.year, time.month, time.day);
}

CivilDate DateOf(const platform::LocalDateTime& time) {
  return CivilDate{time.year, time.month, time.day};
}

// Appends `text` in the log encoding.
void AppendText(RecordBuffer& bytes, std::u16string_view text) {
  char* const room = bytes.Room(text.size() * platform::kMaxEncodedBytesPerUnit);
  bytes.Commit(platform::PutLogEncoding(text, room));
}

// The two ends a record line is laid out into (TLogFile::LayOut): the bytes
// of the log encoding, written to the file, and UTF-16 text, for a lost one.
class RecordBytes {
 public:
  explicit RecordBytes(RecordBuffer& bytes) : bytes_(bytes) {}
  void Text(std::u16string_view text) { AppendText(bytes_, text); }
  void Char(char ascii) { bytes_.Append(ascii); }
  void Blanks(std::size_t count) { bytes_.AppendRepeated(count, ' '); }

 private:
  RecordBuffer& bytes_;
};

class RecordText {
 public:
  explicit RecordText(std::u16string& text) : text_(text) {}
  void Text(std::u16string_view text) { text_.append(text); }
  void Char(char ascii) { text_.push_back(static_cast<char16_t>(ascii)); }
  void Blanks(std::size_t count) { text_.append(count, u' '); }

 private:
  std::u16string& text_;
};

}  // namespace

TLogFile::TLogFile(TLogLevel LogLevel, std::u16string Suffix)
    : TLogFile(LogLevel, std::move(Suffix), Environment()) {}

// GetLogPath reads only FEnvironment, which is set by then.
TLogFile::TLogFile(TLogLevel LogLevel, std::u16string Suffix, Environment environment)
    : FEnvironment(std::move(environment)),
      FClock(FEnvironment.clock != nullptr ? FEnvironment.clock : &platform::SystemClock()),
      FLogLevel(LogLevel),
      FFilepath(GetLogPath()),
      FSuffix(std::move(Suffix)),
      FTimeSeparator(platform::TimeSeparator()) {}

TLogFile::~TLogFile() { CloseLogFile(); }

std::u16string TLogFile::GetLogPath() const {
  using platform::kPathDelimiter;
  if (FEnvironment.log_folder) return platform::WithTrailingDelimiter(*FEnvironment.log_folder);
  const std::u16string executable = FEnvironment.executable_path.empty()
                                        ? platform::ExecutablePath()
                                        : FEnvironment.executable_path;
  const std::size_t name_start = platform::FileNameStart(executable);
  const std::u16string name = executable.substr(name_start);
  const std::size_t dot = name.find(u'.');
  const std::u16string leading = dot == std::u16string::npos ? u"" : name.substr(0, dot);
  return executable.substr(0, name_start) + leading + kPathDelimiter + kLogFilesFolder +
         kPathDelimiter;
}

std::u16string TLogFile::FileName() const { return FFileName; }

bool TLogFile::EnsureOpen() {
  std::lock_guard lock(FCriticalSection);
  try {
    platform::LocalDateTime now;
    CheckFile(now);
  } catch (...) {
    // FOpenFlag tells.
  }
  return FOpenFlag;
}

std::optional<platform::FolderId> TLogFile::OpenFileId() const {
  std::lock_guard lock(FCriticalSection);
  if (!FOpenFlag || FLogFile == nullptr) return std::nullopt;
  return FLogFile->Id();
}

std::uint64_t TLogFile::LostRecordCount() const { return FLostRecords.load(); }

std::u16string TLogFile::LastLostRecord() const {
  std::lock_guard lock(FCriticalSection);
  return FLastLostRecord;
}

platform::LocalDateTime TLogFile::Now() const { return FClock->Now(); }

void TLogFile::AppendStamp(std::u16string& text, const platform::LocalDateTime& now) const {
  const FormatArg separator = FormatArg::Borrowed(FTimeSeparator);
  FormatInto(kStampFormat,
             {now.hour, separator, now.minute, separator, now.second, now.millisecond}, text);
}

// A run writes several records within one millisecond: the stamp of the
// last reading is kept and used again while the reading shows the same time.
void TLogFile::AppendRecordStamp(Scratch& scratch, const platform::LocalDateTime& now) const {
  const platform::LocalDateTime& last = scratch.stamp_time;
  if (!scratch.stamp_valid || now.hour != last.hour || now.minute != last.minute ||
      now.second != last.second || now.millisecond != last.millisecond) {
    scratch.stamp.clear();
    AppendStamp(scratch.stamp, now);
    scratch.stamp_bytes.clear();
    AppendText(scratch.stamp_bytes, scratch.stamp);
    scratch.stamp_time = now;
    scratch.stamp_valid = true;
  }
  scratch.bytes.Append(scratch.stamp_bytes.view());
}

// ---- Openings -------------------------------------------------------------

// The date fields of the opening, when they are the reading's, spare the day
// number's arithmetic on nearly every record; equal fields give equal days.
bool TLogFile::OpenFor(const platform::LocalDateTime& now) const {
  if (!FOpenFlag) return false;
  if (now.year == FFileCreateDate.year && now.month == FFileCreateDate.month &&
      now.day == FFileCreateDate.day) {
    return true;
  }
  return FFileCreateDay == DayNumber(now);
}

bool TLogFile::CheckFile(platform::LocalDateTime& now) {
  now = Now();
  if (OpenFor(now)) return true;
  if (!OpenDayFile()) return false;
  now = Now();
  return true;
}

bool TLogFile::OpenDayFile() {
  try {
    if (!FFileName.empty()) CloseLogFile();
    const platform::LocalDateTime today = Now();
    FFileCreateDay = DayNumber(today);
    FFileCreateDate = today;
    FFileName = FFilepath + DayLogFileName(DateOf(today), FSuffix);
    if (!platform::FolderExists(FFilepath)) platform::ForceFolders(FFilepath);

    std::unique_ptr<platform::AppendFile> writer =
        FEnvironment.new_writer ? FEnvironment.new_writer() : platform::NewAppendFile();
    if (writer == nullptr || !writer->Open(FFileName)) return false;
    FLogFile = std::move(writer);
    const int pid = FEnvironment.process_id ? *FEnvironment.process_id : platform::ProcessId();
    // A file that ends inside a line (a record of some writer cut short)
    // gets its line ended first, so that the block starts a line of its own.
    std::u16string header = std::u16string(FLogFile->EndsMidLine() ? kLineEnd : u"") +
                            std::u16string(kHeaderStars, u'*') + kLineEnd;
    AppendStamp(header, Now());
    FormatInto(u" Application Log(Pid:%d)(Ver %s)", {pid, FormatArg::Borrowed(FAppVersion)},
               header);
    if (!WriteRecord(header)) {
      FLogFile->Close();
      FLogFile.reset();
      return false;
    }
    FOpenFlag = true;
  } catch (...) {
    if (FLogFile != nullptr && !FOpenFlag) {
      FLogFile->Close();
      FLogFile.reset();
    }
    return false;
  }
  if (FAutoDeleteDay > kAutoDeleteThreshold) DeleteOldLogFile(FAutoDeleteDay);
  return true;
}

void TLogFile::CloseLogFile() {
  if (FOpenFlag && FLogFile != nullptr) FLogFile->Close();
  FLogFile.reset();
  FOpenFlag = false;
}

bool TLogFile::WriteRecord(const std::u16string& text) {
  return FLogFile->Write(platform::ToLogEncoding(text + kLineEnd));
}

bool TLogFile::WriteLine(Scratch& scratch, platform::AppendFile& writer) {
  scratch.bytes.Append(kLineEndBytes);
  return writer.Write(scratch.bytes.view());
}

void TLogFile::ChangeSuffix(const std::u16string& Suffix) {
  if (Suffix == FSuffix) return;
  FSuffix = Suffix;
  OpenDayFile();
}

void TLogFile::DeleteOldLogFile(int ADelDay) {
  try {
    const int days = std::max(ADelDay, kMinDeleteDays);
    const CivilDate cutoff_date = CivilFromDays(DayNumber(Now()) - days);
    // No day file can be dated before the first year of the calendar.
    if (cutoff_date.year < 1) return;
    const std::u16string cutoff = FormatIsoDate(cutoff_date);
    platform::DirEnumerator entries(FFilepath, std::u16string(kDayLogPattern));
    if (!entries.is_open()) return;
    platform::DirEntry entry;
    while (entries.Next(entry)) {
      if (entry.hidden || entry.directory || !HasDayLogForm(entry.name)) continue;
      // std::u16string compares code unit by code unit; a prefix sorts first.
      if (entry.name < cutoff) platform::RemoveFile(FFilepath + entry.name);
    }
  } catch (...) {
    // The pass is a courtesy; its failure must not disturb the opening.
  }
}

void TLogFile::SetAppVersion(const std::u16string& AVer) {
  const bool first = FAppVersion.empty();
  FAppVersion = AVer;
  if (first) Write(u"Application Version", AVer, lgInfomation);
}

// ---- Records --------------------------------------------------------------

template <typename Out>
void TLogFile::LayOut(Out& out, const RecordLine& line) {
  if (line.message_line) {
    out.Char(' ');
    out.Text(line.lead);
    out.Char(' ');
  } else {
    out.Text(line.lead);
    out.Char(':');
    if (line.fun_name != nullptr) {
      // "%-20.20s": the name's first 20 code units, padded with blanks.
      const std::u16string_view name = *line.fun_name;
      const std::size_t shown = std::min(name.size(), kFunctionNameWidth);
      out.Text(name.substr(0, shown));
      out.Blanks(kFunctionNameWidth - shown);
      out.Char(':');
    }
  }
  out.Text(line.message);
}

void TLogFile::BuildRecord(Scratch& scratch, const RecordLine& line,
                           const platform::LocalDateTime& now) const {
  scratch.bytes.clear();
  AppendRecordStamp(scratch, now);
  RecordBytes out(scratch.bytes);
  LayOut(out, line);
}

void TLogFile::NoteLostRecord(const RecordLine& line, const platform::LocalDateTime& now) {
  FLostRecords.fetch_add(1);
  try {
    std::u16string text = FFileName + u": ";
    AppendStamp(text, now);
    RecordText out(text);
    LayOut(out, line);
    FLastLostRecord = std::move(text);
  } catch (...) {
    // Out of memory: the count still tells, with an older text.
  }
}

// The record is built before the lock is taken, so that the records of
// several threads are built side by side, and written under it, one write
// at a time: a write cut short is then the file's last bytes, which its
// writer can cut off again, and a process killed in a write (which may
// stop it at a page's end) leaves its piece last, with no other record of
// its own glued to it. A record whose day file is not open (or not today's)
// is built again once the opening has read the clock afresh.
void TLogFile::WriteLevelLine(Scratch& scratch, TLogLevel LogLevel, const std::u16string* FunName,
                              std::u16string_view Msg) {
  if (LogLevel > FLogLevel) return;
  const RecordLine line{false, GvLogLevelString[LogLevel], FunName, Msg};
  platform::LocalDateTime now{};
  bool built = false;
  try {
    now = Now();
    BuildRecord(scratch, line, now);
    built = true;
  } catch (...) {
    // Built again below, under the lock.
  }
  std::lock_guard lock(FCriticalSection);
  bool opened = false;
  try {
    if (built && OpenFor(now)) {
      opened = true;
    } else {
      opened = CheckFile(now);
      if (opened) BuildRecord(scratch, line, now);
    }
    if (opened && WriteLine(scratch, *FLogFile)) return;
  } catch (...) {
    // The record is lost as if its write had failed.
  }
  NoteLostRecord(line, now);
  if (opened) OpenDayFile();
}

void TLogFile::WriteLog(Scratch& scratch, const std::u16string& FunName, const std::u16string& Msg,
                        TLogLevel LogLevel) {
  WriteLevelLine(scratch, LogLevel, &FunName, Msg);
}

void TLogFile::WriteLog2(Scratch& scratch, const std::u16string& Msg, TLogLevel LogLevel) {
  WriteLevelLine(scratch, LogLevel, nullptr, Msg);
}

void TLogFile::WriteFormatted(const std::u16string& FunName, const std::u16string& FormatStr,
                              FormatArgList Args, TLogLevel LogLevel) {
  try {
    ScratchHold hold(*this);
    Scratch& scratch = hold.scratch();
    try {
      scratch.message.clear();
      FormatInto(FormatStr, Args, scratch.message);
    } catch (const std::exception&) {
      WriteLog(scratch, ClassName(),
               FormatText(u"Write(%s,%s):%s", {FunName, FormatStr, CurrentExceptionMessage()}),
               lgError);
      return;
    }
    WriteLog(scratch, FunName, scratch.message, LogLevel);
  } catch (...) {
    // Only the exception record itself can get here (out of memory); the
    // logger never lets an error reach its caller.
  }
}

// Rare (the runs write none): built and written under the lock.
void TLogFile::WriteMessageLine(Scratch& scratch, const std::u16string& SendRecvGbn,
                                const std::u16string& text, const FormatArgList* Args) {
  try {
    try {
      std::lock_guard lock(FCriticalSection);
      platform::LocalDateTime now;
      const bool opened = CheckFile(now);
      const std::u16string* message = &text;
      if (Args != nullptr) {
        scratch.message.clear();
        FormatInto(text, *Args, scratch.message);
        message = &scratch.message;
      }
      const RecordLine line{true, SendRecvGbn, nullptr, *message};
      if (!opened) {
        NoteLostRecord(line, now);
        return;
      }
      BuildRecord(scratch, line, now);
      if (!WriteLine(scratch, *FLogFile)) {
        NoteLostRecord(line, now);
        throw Exception(u"Cannot write to the log file " + FFileName);
      }
    } catch (const std::exception&) {
      WriteLog(scratch, ClassName(),
               FormatText(u"WriteMsg(%s):%s", {text, CurrentExceptionMessage()}), lgError);
    }
  } catch (...) {
    // As in WriteFormatted: nothing leaves the logger.
  }
}

// A Write that cannot even get a lane (out of memory) is dropped silently,
// as every failure of the logger is kept from its caller.
void TLogFile::Write(const std::u16string& Msg, TLogLevel LogLevel) {
  try {
    ScratchHold hold(*this);
    WriteLog2(hold.scratch(), Msg, LogLevel);
  } catch (...) {
  }
}

void TLogFile::Write(const std::u16string& FunName, const std::u16string& Msg, TLogLevel LogLevel) {
  try {
    ScratchHold hold(*this);
    WriteLog(hold.scratch(), FunName, Msg, LogLevel);
  } catch (...) {
  }
}

void TLogFile::Write(const TObject& Sender, const std::u16string& Msg, TLogLevel LogLevel) {
  Write(Sender.ClassName(), Msg, LogLevel);
}

void TLogFile::Write(const std::u16string& FunName, const std::u16string& FormatStr,
                     FormatArgList Args, TLogLevel LogLevel) {
  WriteFormatted(FunName, FormatStr, Args, LogLevel);
}

void TLogFile::Write(const TObject& Sender, const std::u16string& FormatStr, FormatArgList Args,
                     TLogLevel LogLevel) {
  WriteFormatted(Sender.ClassName(), FormatStr, Args, LogLevel);
}

void TLogFile::WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& FormatStr,
                        FormatArgList Args) {
  try {
    ScratchHold hold(*this);
    WriteMessageLine(hold.scratch(), SendRecvGbn, FormatStr, &Args);
  } catch (...) {
  }
}

void TLogFile::WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& Msg) {
  try {
    ScratchHold hold(*this);
    WriteMessageLine(hold.scratch(), SendRecvGbn, Msg, nullptr);
  } catch (...) {
  }
}

// ---- Scratch and lanes -----------------------------------------------------

TLogFile::ScratchHold::ScratchHold(TLogFile& log) : log_(log), scratch_(&log.FScratch) {
  if (log.FMainBusy.try_lock()) return;
  lane_ = log.TakeLane();
  scratch_ = lane_.get();
}

TLogFile::ScratchHold::~ScratchHold() {
  if (lane_ == nullptr) {
    log_.FMainBusy.unlock();
  } else {
    log_.GiveBackLane(std::move(lane_));
  }
}

std::unique_ptr<TLogFile::Scratch> TLogFile::TakeLane() {
  {
    const std::lock_guard lanes(FLanesLock);
    if (!FIdleLanes.empty()) {
      std::unique_ptr<Scratch> lane = std::move(FIdleLanes.back());
      FIdleLanes.pop_back();
      return lane;
    }
  }
  return std::make_unique<Scratch>();
}

void TLogFile::GiveBackLane(std::unique_ptr<Scratch> lane) {
  const std::lock_guard lanes(FLanesLock);
  try {
    FIdleLanes.push_back(std::move(lane));
  } catch (...) {
    // Out of memory: the lane is freed.
  }
}

void TLogFile::CopyCurrentLogData(TMemoryStream& Stream) {
  std::lock_guard lock(FCriticalSection);
  Stream.position = 0;
  try {
    std::string bytes;
    if (!FFileName.empty() && platform::ReadWholeFile(FFileName, bytes)) {
      Stream.data = std::move(bytes);
    }
  } catch (...) {
    // The stream keeps its former content.
  }
}

}  // namespace morwick
