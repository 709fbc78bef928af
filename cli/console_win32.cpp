#include <io.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "cli/console.h"
#include "platform/text.h"

namespace morwick::cli {
namespace {

// Raised on the thread Windows starts for a control handler, read on the
// run's thread.
std::atomic<bool> g_stop_signalled{false};
// Set together with the flag, so that a console read that Ctrl+C cut short
// can wait for the handler, which may not have run yet.
HANDLE g_stop_event = nullptr;

constexpr DWORD kHandlerGraceMs = 200;

// True while ReadAnswerLine waits on a console.
std::atomic<bool> g_reading_console{false};

void RaiseStopFlag() {
  g_stop_signalled = true;
  if (g_stop_event != nullptr) SetEvent(g_stop_event);
}

// A console read ends by itself only for the Ctrl+C key; a control event
// sent by another program (GenerateConsoleCtrlEvent) leaves it waiting for
// Enter. An Enter key put into the console's input ends it; ReadAnswerLine
// then sees the flag and discards what is left of the input.
void EndConsoleRead() {
  if (!g_reading_console) return;
  INPUT_RECORD enter[2] = {};
  for (int i = 0; i < 2; ++i) {
    enter[i].EventType = KEY_EVENT;
    enter[i].Event.KeyEvent.bKeyDown = i == 0;
    enter[i].Event.KeyEvent.wRepeatCount = 1;
    enter[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    enter[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD written = 0;
  WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), enter, 2, &written);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RaiseStopFlag();
      EndConsoleRead();
      return TRUE;
    case CTRL_CLOSE_EVENT:
      RaiseStopFlag();
      // Windows ends the process as soon as this handler returns; waiting
      // here lets the run finish the file in hand and exit by itself, within
      // the few seconds Windows grants a closing console.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// The console behind `fd`, or null when the descriptor is none (a pipe, a
// file, NUL).
HANDLE ConsoleOf(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// The UTF-8 `bytes` as UTF-16, in pieces that never split a surrogate pair.
bool WriteConsoleText(HANDLE console, std::string_view bytes) {
  constexpr std::size_t kPiece = 8192;
  const std::u16string text = platform::FromUtf8(bytes);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = std::min(kPiece, text.size() - at);
    if (at + length < text.size() && text[at + length - 1] >= 0xD800 &&
        text[at + length - 1] <= 0xDBFF) {
      --length;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(length), &written, nullptr) ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view arg(wide[i]);
    args.push_back(platform::ToNative(std::u16string(arg.begin(), arg.end())));
  }
  LocalFree(wide);
  return args;
}

void InstallStopSignals() {
  g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopSignalled() { return g_stop_signalled; }

void ForgetStopSignalForTests() {
  g_stop_signalled = false;
  if (g_stop_event != nullptr) ResetEvent(g_stop_event);
}

// _isatty is true of every character device, NUL included; only a console
// is a terminal here, as /dev/null is none on POSIX.
bool IsTerminal(int fd) { return _isatty(fd) != 0 && ConsoleOf(fd) != nullptr; }

// Escape sequences draw only in a console switched to them, which older
// consoles (and Wine's) cannot be; blanks erase the line in every one.
std::string EraseLine(std::size_t width) { return BlankLine(width); }

namespace {

AnswerStatus ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    if (StopSignalled()) return AnswerStatus::kInterrupted;
    char c;
    const int n = _read(kStdin, &c, 1);
    if (StopSignalled()) return AnswerStatus::kInterrupted;
    if (n <= 0) {
      // Ctrl+C ends a console read as if the input had ended, possibly
      // before its handler has raised the flag.
      if (g_stop_event != nullptr) WaitForSingleObject(g_stop_event, kHandlerGraceMs);
      if (StopSignalled()) return AnswerStatus::kInterrupted;
      return line.empty() ? AnswerStatus::kEndOfInput : AnswerStatus::kLine;
    }
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return AnswerStatus::kLine;
    }
    line.push_back(c);
  }
}

}  // namespace

AnswerStatus ReadAnswerLine(std::string& line) {
  HANDLE console = ConsoleOf(kStdin);
  g_reading_console = console != nullptr;
  const AnswerStatus status = ReadLine(line);
  g_reading_console = false;
  if (console != nullptr && status == AnswerStatus::kInterrupted) FlushConsoleInputBuffer(console);
  return status;
}

bool WriteAll(int fd, std::string_view bytes) {
  if (HANDLE console = ConsoleOf(fd)) return WriteConsoleText(console, bytes);
  while (!bytes.empty()) {
    // _write counts in an unsigned and answers in an int.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int n = _write(fd, bytes.data(), chunk);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace morwick::cli
