#include <io.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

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

void RaiseStopFlag() {
  g_stop_signalled = true;
  if (g_stop_event != nullptr) SetEvent(g_stop_event);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RaiseStopFlag();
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

// What PrepareConsole changed, given back at exit: the console's settings
// outlive the process, and the shell keeps its own.
UINT g_output_code_page = 0;
DWORD g_output_mode = 0;
DWORD g_error_mode = 0;
bool g_output_mode_set = false;
bool g_error_mode_set = false;

void RestoreConsole() {
  if (g_output_code_page != 0) SetConsoleOutputCP(g_output_code_page);
  if (g_output_mode_set) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), g_output_mode);
  if (g_error_mode_set) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), g_error_mode);
}

// True when the mode was changed, its old value in `old_mode`.
bool EnableEscapeSequences(DWORD handle_id, DWORD& old_mode) {
  HANDLE handle = GetStdHandle(handle_id);
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &old_mode)) return false;
  if ((old_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return false;
  return SetConsoleMode(handle, old_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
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

void PrepareConsole() {
  const UINT code_page = GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    g_output_code_page = code_page;
  }
  g_output_mode_set = EnableEscapeSequences(STD_OUTPUT_HANDLE, g_output_mode);
  g_error_mode_set = EnableEscapeSequences(STD_ERROR_HANDLE, g_error_mode);
  std::atexit(RestoreConsole);
}

void InstallStopSignals() {
  g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopSignalled() { return g_stop_signalled; }

// _isatty is true of every character device, NUL included; only a console
// is a terminal here, as /dev/null is none on POSIX.
bool IsTerminal(int fd) {
  if (_isatty(fd) == 0) return false;
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

AnswerStatus ReadAnswerLine(std::string& line) {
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

bool WriteAll(int fd, std::string_view bytes) {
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
