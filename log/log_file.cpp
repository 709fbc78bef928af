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
// is built without FormatText, straight in the log encoding: the stamp's
// digits, the level mark, the function-name field (cut or padded to 20
// UTF-16 code units, as "%-20.20s" gives it) and the message are appended,
// each piece encoded on its own, to a byte buffer the object keeps, and the
// clock is read once per record. Encoding piece by piece gives the bytes of
// the whole line, since the pieces meet at ASCII characters (a surrogate pair
// cannot be split between them); the bytes are exactly those the record
// layouts give.
//
// A record that does not reach the file (no file could be opened, the writer
// refused it) is counted as lost, and its text is built once more in UTF-16,
// through the same layout, for LastLostRecord: only a lost record pays that.
#include "log/log_file.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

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
// CR LF in the log encoding: ASCII in each of them.
constexpr std::string_view kLineEndBytes = "\r\n";
constexpr std::size_t kFunctionNameWidth = 20;
constexpr std::size_t kDateLength = 10;  // "YYYY-MM-DD"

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

// As "%.Nd" fills it: the sign, then the magnitude's digits, zero-padded to
// at least `min_digits` (at most 10). Returns the number of characters
// written; `Char` is a UTF-16 unit or a byte of the log encoding, in which
// digits and "-" are ASCII alike.
template <typename Char>
std::size_t PutDecimal(Char* out, int value, std::size_t min_digits) {
  Char digits[16];
  std::size_t count = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Char* const begin = out;
  if (value < 0) *out++ = static_cast<Char>('-');
  for (std::size_t pad = count; pad < min_digits; ++pad) *out++ = static_cast<Char>('0');
  while (count > 0) *out++ = digits[--count];
  return static_cast<std::size_t>(out - begin);
}

// "[HH:NN:SS ZZZ]" for `now`, appended to `line`: UTF-16 text for the header
// block (which FormatText fills), bytes of the log encoding for a record
// (built once per millisecond, see AppendRecordStamp).
template <typename Char>
void AppendStamp(std::basic_string<Char>& line, const platform::LocalDateTime& now,
                 std::basic_string_view<Char> separator) {
  Char number[16];
  line.push_back(static_cast<Char>('['));
  line.append(number, PutDecimal(number, now.hour, 2));
  line.append(separator);
  line.append(number, PutDecimal(number, now.minute, 2));
  line.append(separator);
  line.append(number, PutDecimal(number, now.second, 2));
  line.push_back(static_cast<Char>(' '));
  line.append(number, PutDecimal(number, now.millisecond, 3));
  line.push_back(static_cast<Char>(']'));
}

// Appends `text` in the log encoding. The short pieces of a record (the
// level mark, the function name) are ASCII nearly always, which is the same
// byte in every log encoding: those are narrowed here at once.
void AppendText(RecordBuffer& bytes, std::u16string_view text) {
  constexpr std::size_t kShortPiece = 32;
  if (text.size() <= kShortPiece) {
    char narrow[kShortPiece];
    char16_t any = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      any |= text[k];
      narrow[k] = static_cast<char>(text[k]);
    }
    if (any < 0x80) {
      bytes.Append(std::string_view(narrow, text.size()));
      return;
    }
  }
  char* const room = bytes.Room(text.size() * platform::kMaxEncodedBytesPerUnit);
  bytes.Commit(platform::PutLogEncoding(text, room));
}

// "%-20.20s": the first 20 code units of `name`, padded with blanks, in the
// log encoding.
void AppendFunctionNameField(RecordBuffer& bytes, std::u16string_view name) {
  const std::size_t shown = std::min(name.size(), kFunctionNameWidth);
  AppendText(bytes, name.substr(0, shown));
  bytes.AppendRepeated(kFunctionNameWidth - shown, ' ');
}

// The text argument of the next "%s", or null when there is none.
const std::u16string* NextText(const FormatArgs& args, std::size_t& next_arg) {
  if (next_arg >= args.size()) return nullptr;
  return args[next_arg++].text();
}

// Fills `format` into `out` when its only directives are "%s" (either case)
// and "%%" and every "%s" has a text argument: then the result is FormatText's,
// and filling cannot fail. Returns false, `out` undefined, for anything else,
// which FormatText then fills (or refuses). A first pass checks the format
// and measures the result, so that the second writes it in one piece.
bool FillPlainly(std::u16string_view format, const FormatArgs& args, std::u16string& out) {
  std::size_t length = 0;
  std::size_t next_arg = 0;
  for (std::size_t pos = 0; pos < format.size(); ++pos) {
    if (format[pos] != u'%') {
      ++length;
      continue;
    }
    const char16_t type = ++pos < format.size() ? format[pos] : u'\0';
    if (type == u'%') {
      ++length;
    } else if (type == u's' || type == u'S') {
      const std::u16string* text = NextText(args, next_arg);
      if (text == nullptr) return false;
      length += text->size();
    } else {
      return false;
    }
  }
  out.resize(length);
  char16_t* put = out.data();
  next_arg = 0;
  for (std::size_t pos = 0; pos < format.size(); ++pos) {
    if (format[pos] != u'%') {
      *put++ = format[pos];
    } else if (format[++pos] == u'%') {
      *put++ = u'%';
    } else {
      const std::u16string& text = *NextText(args, next_arg);
      put = std::copy(text.begin(), text.end(), put);
    }
  }
  return true;
}

// The two ends a record line is laid out into (TLogFile::LayOut): the bytes
// of the log encoding, written to the file, and UTF-16 text, for a lost one.
class RecordBytes {
 public:
  explicit RecordBytes(RecordBuffer& bytes) : bytes_(bytes) {}
  void Text(std::u16string_view text) { AppendText(bytes_, text); }
  void Char(char ascii) { bytes_.Append(ascii); }
  void Field(std::u16string_view name) { AppendFunctionNameField(bytes_, name); }

 private:
  RecordBuffer& bytes_;
};

class RecordText {
 public:
  explicit RecordText(std::u16string& text) : text_(text) {}
  void Text(std::u16string_view text) { text_.append(text); }
  void Char(char ascii) { text_.push_back(static_cast<char16_t>(ascii)); }
  void Field(std::u16string_view name) {
    const std::size_t shown = std::min(name.size(), kFunctionNameWidth);
    text_.append(name.substr(0, shown));
    text_.append(kFunctionNameWidth - shown, u' ');
  }

 private:
  std::u16string& text_;
};

// Whether `name` has the form of a day file's name: the date "YYYY-MM-DD"
// in ASCII digits, then any suffix, then ".Log". Windows compares the
// extension as its file system compares names, ignoring letter case (the
// enumeration's "*.Log" already does): there "x.LOG" is the file the log
// would open as "x.Log".
bool IsDayFileName(std::u16string_view name) {
  const std::u16string_view extension = kLogExtension;
  if (name.size() < kDateLength + extension.size()) return false;
  for (std::size_t k = 0; k < kDateLength; ++k) {
    const char16_t c = name[k];
    if (k == 4 || k == 7 ? c != u'-' : c < u'0' || c > u'9') return false;
  }
  const std::u16string_view end = name.substr(name.size() - extension.size());
#ifdef _WIN32
  return std::equal(end.begin(), end.end(), extension.begin(), [](char16_t a, char16_t b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
    return lower(a) == lower(b);
  });
#else
  return end == extension;
#endif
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
  FTimeSeparator = platform::TimeSeparator();
  FTimeSeparatorBytes = platform::ToLogEncoding(FTimeSeparator);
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

std::uint64_t TLogFile::LostRecordCount() const {
  std::lock_guard lock(FCriticalSection);
  return FLostRecords;
}

std::u16string TLogFile::LastLostRecord() const {
  std::lock_guard lock(FCriticalSection);
  return FLastLostRecord;
}

platform::LocalDateTime TLogFile::Now() const { return FClock->Now(); }

std::u16string TLogFile::TimeStamp() const {
  std::u16string stamp;
  AppendStamp<char16_t>(stamp, Now(), FTimeSeparator);
  return stamp;
}

// A run writes several records within one millisecond: the stamp of the
// last reading is kept and used again while the reading shows the same time.
void TLogFile::AppendRecordStamp(const platform::LocalDateTime& now) {
  if (!FStampValid || now.hour != FStampTime.hour || now.minute != FStampTime.minute ||
      now.second != FStampTime.second || now.millisecond != FStampTime.millisecond) {
    FStampBytes.clear();
    AppendStamp<char>(FStampBytes, now, FTimeSeparatorBytes);
    FStampTime = now;
    FStampValid = true;
  }
  FBytes.Append(FStampBytes);
}

// ---- Openings -------------------------------------------------------------

// The date fields of the opening, when they are the reading's, spare the day
// number's arithmetic on nearly every record; equal fields give equal days.
bool TLogFile::CheckFile(platform::LocalDateTime& now) {
  now = Now();
  if (FOpenFlag && now.year == FFileCreateDate.year && now.month == FFileCreateDate.month &&
      now.day == FFileCreateDate.day) {
    return true;
  }
  if (FOpenFlag && FFileCreateDay == DayNumber(now)) return true;
  if (!CreateFile()) return false;
  now = Now();
  return true;
}

bool TLogFile::CreateFile() {
  try {
    if (!FFileName.empty()) CloseLogFile();
    const platform::LocalDateTime today = Now();
    FFileCreateDay = DayNumber(today);
    FFileCreateDate = today;
    FFileName = FFilepath + DateText(today) + FSuffix + kLogExtension;
    if (!platform::FolderExists(FFilepath)) platform::ForceFolders(FFilepath);

    std::unique_ptr<platform::AppendFile> writer =
        FEnvironment.new_writer ? FEnvironment.new_writer() : platform::NewAppendFile();
    if (writer == nullptr || !writer->Open(FFileName)) return false;
    FLogFile = std::move(writer);
    const int pid = FEnvironment.process_id ? *FEnvironment.process_id : platform::ProcessId();
    // A file that ends inside a line (a record of some writer cut short)
    // gets its line ended first, so that the block starts a line of its own.
    const std::u16string header =
        std::u16string(FLogFile->EndsMidLine() ? kLineEnd : u"") +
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

bool TLogFile::WriteLine() {
  FBytes.Append(kLineEndBytes);
  return FLogFile->Write(FBytes.view());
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
      if (entry.hidden || entry.directory || !IsDayFileName(entry.name)) continue;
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
  if (first) WriteLog(u"Application Version", AVer, lgInfomation);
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
      out.Field(*line.fun_name);
      out.Char(':');
    }
  }
  out.Text(line.message);
}

void TLogFile::BuildRecord(const RecordLine& line, const platform::LocalDateTime& now) {
  FBytes.clear();
  AppendRecordStamp(now);
  RecordBytes out(FBytes);
  LayOut(out, line);
}

void TLogFile::NoteLostRecord(const RecordLine& line, const platform::LocalDateTime& now) {
  ++FLostRecords;
  try {
    std::u16string text = FFileName + u": ";
    AppendStamp<char16_t>(text, now, FTimeSeparator);
    RecordText out(text);
    LayOut(out, line);
    FLastLostRecord = std::move(text);
  } catch (...) {
    // Out of memory: the count still tells, with an older text.
  }
}

void TLogFile::WriteLevelLine(TLogLevel LogLevel, const std::u16string* FunName,
                              std::u16string_view Msg) {
  if (LogLevel > FLogLevel) return;
  const RecordLine line{false, GvLogLevelString[LogLevel], FunName, Msg};
  platform::LocalDateTime now{};
  bool opened = false;
  try {
    opened = CheckFile(now);
    if (opened) {
      BuildRecord(line, now);
      if (WriteLine()) return;
    }
  } catch (...) {
    // The record is lost as if its write had failed.
  }
  NoteLostRecord(line, now);
  if (opened) CreateFile();
}

void TLogFile::WriteLog(const std::u16string& FunName, const std::u16string& Msg,
                        TLogLevel LogLevel) {
  WriteLevelLine(LogLevel, &FunName, Msg);
}

void TLogFile::WriteLog2(const std::u16string& Msg, TLogLevel LogLevel) {
  WriteLevelLine(LogLevel, nullptr, Msg);
}

void TLogFile::WriteFormatted(const std::u16string& FunName, const std::u16string& FormatStr,
                              const FormatArgs& Args, TLogLevel LogLevel) {
  try {
    if (!FillPlainly(FormatStr, Args, FMessage)) {
      try {
        FMessage = FormatText(FormatStr, Args);
      } catch (const std::exception& error) {
        WriteLog(ClassName(),
                 FormatText(u"Write(%s,%s):%s", {FunName, FormatStr, MessageOf(error)}), lgError);
        return;
      }
    }
    WriteLog(FunName, FMessage, LogLevel);
  } catch (...) {
    // Only the exception record itself can get here (out of memory); the
    // logger never lets an error reach its caller.
  }
}

void TLogFile::WriteMessageLine(const std::u16string& SendRecvGbn, const std::u16string& text,
                                const FormatArgs* Args) {
  try {
    try {
      platform::LocalDateTime now;
      const bool opened = CheckFile(now);
      const std::u16string* message = &text;
      if (Args != nullptr) {
        if (!FillPlainly(text, *Args, FMessage)) FMessage = FormatText(text, *Args);
        message = &FMessage;
      }
      const RecordLine line{true, SendRecvGbn, nullptr, *message};
      if (!opened) {
        NoteLostRecord(line, now);
        return;
      }
      BuildRecord(line, now);
      if (!WriteLine()) {
        NoteLostRecord(line, now);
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
