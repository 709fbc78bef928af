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
#include "log/log_file.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "log/civil_date.h"
#include "platform/dir_enum.h"
#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace morwick {

const std::array<std::u16string_view, 4> GvLogLevelString = {u" ", u"E", u"I", u"D"};

namespace {

constexpr int kDefaultAutoDeleteDay = 31;
// Openings delete old files automatically only above this age limit.
constexpr int kAutoDeleteThreshold = 10;
constexpr int kMinDeleteDays = 3;
constexpr std::size_t kHeaderStars = 88;
constexpr char16_t kLogFilesFolder[] = u"LogFiles";
constexpr char16_t kLogExtension[] = u".Log";
constexpr char16_t kLogPattern[] = u"*.Log";
constexpr char16_t kLineEnd[] = u"\r\n";

// Where the folder part of an executable's path ends.
#ifdef _WIN32
constexpr char16_t kFolderEnd[] = u"\\:";
#else
constexpr char16_t kFolderEnd[] = u"/";
#endif

std::int64_t DayNumber(const platform::LocalDateTime& time) {
  return DaysFromCivil(time.year, time.month, time.day);
}

std::u16string DateText(const platform::LocalDateTime& time) {
  return FormatIsoDate(CivilDate{time.year, time.month, time.day});
}

std::u16string MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return platform::FromUtf8(error.what());
}

}  // namespace

TLogFile::TLogFile(TLogLevel LogLevel, std::u16string Suffix)
    : TLogFile(LogLevel, std::move(Suffix), Environment()) {}

TLogFile::TLogFile(TLogLevel LogLevel, std::u16string Suffix, Environment environment)
    : FEnvironment(std::move(environment)),
      FClock(FEnvironment.clock != nullptr ? FEnvironment.clock : &platform::SystemClock()) {
  FAutoDeleteDay = kDefaultAutoDeleteDay;
  FFileName.clear();
  FSuffix = std::move(Suffix);
  FLogLevel = LogLevel;
  FFilepath = GetLogPath();
  FOpenFlag = false;
  FAppVersion.clear();
}

TLogFile::~TLogFile() { CloseLogFile(); }

std::u16string TLogFile::GetLogPath() const {
  using platform::kPathDelimiter;
  if (FEnvironment.log_folder) return platform::WithTrailingDelimiter(*FEnvironment.log_folder);
  const std::u16string executable = FEnvironment.executable_path.empty()
                                        ? platform::ExecutablePath()
                                        : FEnvironment.executable_path;
  const std::size_t folder_end = executable.find_last_of(kFolderEnd);
  const std::size_t name_start = folder_end == std::u16string::npos ? 0 : folder_end + 1;
  const std::u16string name = executable.substr(name_start);
  const std::size_t dot = name.find(u'.');
  const std::u16string leading = dot == std::u16string::npos ? u"" : name.substr(0, dot);
  return executable.substr(0, name_start) + leading + kPathDelimiter + kLogFilesFolder +
         kPathDelimiter;
}

std::u16string TLogFile::FileName() const { return FFileName; }

platform::LocalDateTime TLogFile::Now() const { return FClock->Now(); }

std::u16string TLogFile::TimeStamp() const {
  const platform::LocalDateTime now = Now();
  const std::u16string separator = platform::TimeSeparator();
  return FormatText(u"[%.2d%s%.2d%s%.2d %.3d]",
                    {now.hour, separator, now.minute, separator, now.second, now.millisecond});
}

// ---- Openings -------------------------------------------------------------

bool TLogFile::CheckFile() {
  if (FOpenFlag && FFileCreateDay == DayNumber(Now())) return true;
  return CreateFile();
}

bool TLogFile::CreateFile() {
  try {
    if (!FFileName.empty()) CloseLogFile();
    const platform::LocalDateTime today = Now();
    FFileCreateDay = DayNumber(today);
    FFileName = FFilepath + DateText(today) + FSuffix + kLogExtension;
    if (!platform::FolderExists(FFilepath)) platform::ForceFolders(FFilepath);

    std::unique_ptr<platform::AppendFile> writer =
        FEnvironment.new_writer ? FEnvironment.new_writer() : platform::NewAppendFile();
    if (writer == nullptr || !writer->Open(FFileName)) return false;
    FLogFile = std::move(writer);
    const int pid = FEnvironment.process_id ? *FEnvironment.process_id : platform::ProcessId();
    const std::u16string header =
        std::u16string(kHeaderStars, u'*') + kLineEnd +
        FormatText(u"%s Application Log(Pid:%d)(Ver %s)", {TimeStamp(), pid, FAppVersion});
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

void TLogFile::ChangeSuffix(const std::u16string& Suffix) {
  if (Suffix == FSuffix) return;
  FSuffix = Suffix;
  CreateFile();
}

void TLogFile::DeleteOldLogFile(int ADelDay) {
  try {
    const int days = std::max(ADelDay, kMinDeleteDays);
    const CivilDate cutoff_date = CivilFromDays(DayNumber(Now()) - days);
    // No day file can be dated before the first year of the calendar.
    if (cutoff_date.year < 1) return;
    const std::u16string cutoff = FormatIsoDate(cutoff_date);
    platform::DirEnumerator entries(FFilepath, kLogPattern);
    if (!entries.is_open()) return;
    platform::DirEntry entry;
    while (entries.Next(entry)) {
      if (entry.hidden || entry.directory) continue;
      // std::u16string compares code unit by code unit; a prefix sorts first.
      if (entry.name < cutoff) platform::DeleteFileAt(FFilepath + entry.name);
    }
  } catch (...) {
    // The pass is a courtesy; its failure must not disturb the opening.
  }
}

void TLogFile::SetAppVersion(const std::u16string& AVer) {
  const bool first = FAppVersion.empty();
  FAppVersion = AVer;
  if (first) WriteLog(u"Application Version", AVer, lgInfomation);
}

// ---- Records --------------------------------------------------------------

void TLogFile::WriteLevelLine(TLogLevel LogLevel, std::u16string_view layout, FormatArgs pieces) {
  if (LogLevel > FLogLevel) return;
  try {
    if (!CheckFile()) return;
    pieces.insert(pieces.begin(), {TimeStamp(), GvLogLevelString[LogLevel]});
    if (!WriteRecord(FormatText(layout, pieces))) CreateFile();
  } catch (...) {
    CreateFile();
  }
}

void TLogFile::WriteLog(const std::u16string& FunName, const std::u16string& Msg,
                        TLogLevel LogLevel) {
  WriteLevelLine(LogLevel, u"%s%s:%-20.20s:%s", {FunName, Msg});
}

void TLogFile::WriteLog2(const std::u16string& Msg, TLogLevel LogLevel) {
  WriteLevelLine(LogLevel, u"%s%s:%s", {Msg});
}

void TLogFile::WriteFormatted(const std::u16string& FunName, const std::u16string& FormatStr,
                              const FormatArgs& Args, TLogLevel LogLevel) {
  try {
    std::u16string message;
    try {
      message = FormatText(FormatStr, Args);
    } catch (const std::exception& error) {
      WriteLog(ClassName(), FormatText(u"Write(%s,%s):%s", {FunName, FormatStr, MessageOf(error)}),
               lgError);
      return;
    }
    WriteLog(FunName, message, LogLevel);
  } catch (...) {
    // Only the exception record itself can get here (out of memory); the
    // logger never lets an error reach its caller.
  }
}

void TLogFile::WriteMessageLine(const std::u16string& SendRecvGbn, const std::u16string& text,
                                const FormatArgs* Args) {
  try {
    try {
      if (!CheckFile()) return;
      const std::u16string stamp = TimeStamp();
      const std::u16string message = Args != nullptr ? FormatText(text, *Args) : text;
      if (!WriteRecord(FormatText(u"%s %s %s", {stamp, SendRecvGbn, message}))) {
        throw Exception(u"Cannot write to the log file " + FFileName);
      }
    } catch (const std::exception& error) {
      WriteLog(ClassName(), FormatText(u"WriteMsg(%s):%s", {text, MessageOf(error)}), lgError);
    }
  } catch (...) {
    // As in WriteFormatted: nothing leaves the logger.
  }
}

void TLogFile::Write(const std::u16string& Msg, TLogLevel LogLevel) {
  std::lock_guard lock(FCriticalSection);
  WriteLog2(Msg, LogLevel);
}

void TLogFile::Write(const std::u16string& FunName, const std::u16string& Msg, TLogLevel LogLevel) {
  std::lock_guard lock(FCriticalSection);
  WriteLog(FunName, Msg, LogLevel);
}

void TLogFile::Write(const TObject& Sender, const std::u16string& Msg, TLogLevel LogLevel) {
  std::lock_guard lock(FCriticalSection);
  WriteLog(Sender.ClassName(), Msg, LogLevel);
}

void TLogFile::Write(const std::u16string& FunName, const std::u16string& FormatStr,
                     const FormatArgs& Args, TLogLevel LogLevel) {
  std::lock_guard lock(FCriticalSection);
  WriteFormatted(FunName, FormatStr, Args, LogLevel);
}

void TLogFile::Write(const TObject& Sender, const std::u16string& FormatStr, const FormatArgs& Args,
                     TLogLevel LogLevel) {
  std::lock_guard lock(FCriticalSection);
  WriteFormatted(Sender.ClassName(), FormatStr, Args, LogLevel);
}

void TLogFile::WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& FormatStr,
                        const FormatArgs& Args) {
  std::lock_guard lock(FCriticalSection);
  WriteMessageLine(SendRecvGbn, FormatStr, &Args);
}

void TLogFile::WriteMsg(const std::u16string& SendRecvGbn, const std::u16string& Msg) {
  std::lock_guard lock(FCriticalSection);
  WriteMessageLine(SendRecvGbn, Msg, nullptr);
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
