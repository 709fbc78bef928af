// The command-line tool's contact with its terminal and its process: stop
// signals, terminal tests, the confirmation answer, buffered output to a file
// descriptor, and the command line itself.
//
// Output is UTF-8 text. POSIX: written as it is, wherever it goes. Windows:
// to a console as UTF-16 (WriteConsoleW), which shows every character
// whatever the console's code page; to anything else (a pipe, a file) as the
// UTF-8 bytes, through the C runtime in text mode, so each "\n" goes out as
// "\r\n".
//
// Stop signals only raise a flag that stays raised for the rest of the
// process; the run engine sees it in the host's pumps, so the file in hand is
// always finished.
// POSIX: SIGINT and SIGTERM are the stop signals. The handlers are installed
// without SA_RESTART: a read of the confirmation answer returns early when a
// signal arrives, and every write here retries an interrupted call itself.
// SIGPIPE is ignored, so that a reader that goes away (`| head`) never kills
// the process between a move and its records.
// Windows: Ctrl+C, Ctrl+Break and the closing of the console window are the
// stop signals; a console read returns early on Ctrl+C.
//
// Single-threaded use only, but for StopSignalled, which any thread may ask
// (the flag is safe to raise from a signal handler or from the thread
// Windows runs a console control handler on).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::cli {

// The standard descriptors; Windows' C runtime has the same three numbers
// but not the POSIX names for them.
inline constexpr int kStdin = 0, kStdout = 1, kStderr = 2;

// The arguments after the program's name, as UTF-8 (POSIX: the bytes as
// given). Windows: taken from the UTF-16 command line, since `argv` holds
// them in the ANSI code page, which loses every character outside it.
std::vector<std::string> CommandLineArgs(int argc, char** argv);

void InstallStopSignals();
// True once a stop signal has arrived since InstallStopSignals.
bool StopSignalled();
// Forgets a stop signal that has arrived, so that the tests of one process
// do not see each other's signals.
void ForgetStopSignalForTests();

bool IsTerminal(int fd);

// What takes a terminal's cursor back to the start of a line on which
// `width` characters are drawn and blanks that line: "\r" and the erase
// sequence on a POSIX terminal that takes ANSI sequences (TerminalTakesAnsi);
// elsewhere, and on Windows, "\r", blanks over the line, "\r".
std::string EraseLine(std::size_t width);
// Whether a terminal of type `term` (the TERM variable; nothing when it is
// not set) draws ANSI escape sequences: not "dumb" nor "unknown", nor a
// terminal whose type is not said.
bool TerminalTakesAnsi(const char* term);
// "\r", `width` blanks, "\r": an erase every terminal draws.
std::string BlankLine(std::size_t width);

enum class AnswerStatus { kLine, kEndOfInput, kInterrupted };
// Reads one line from standard input (without its line end) into `line`.
// kInterrupted when a stop signal arrived while waiting.
AnswerStatus ReadAnswerLine(std::string& line);

// Writes every byte to `fd`, retrying interrupted and partial writes (on a
// Windows console, the text they hold; see the top of the file). False when
// the descriptor refuses them (a closed pipe, a full disk).
bool WriteAll(int fd, std::string_view bytes);

// `text` in the terminal's encoding on one line: its line breaks shown as
// "\n" and "\r", so that a name or a record (anyone can write either)
// cannot pass for a line of the tool's own.
std::string OneLine(const std::u16string& text);

// Output of whole lines to one descriptor. On a terminal each line goes out
// at once; otherwise lines are gathered and written when the buffer is full
// or when the last write is a tenth of a second old, so that a reader at the
// other end of a pipe sees lines soon without costing a system call per line.
// After the descriptor has refused a write, further output is dropped.
class FolderBlock;

class LineOutput {
 public:
  LineOutput(int fd, bool line_at_once);
  ~LineOutput();
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  void WriteLine(std::string_view text);
  // Several lines at once, each already ended by "\n".
  void WriteLines(std::string_view lines);
  // A folder's lines at once.
  void WriteLines(const FolderBlock& block);
  void Flush();
  bool broken() const { return broken_; }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBufferLimit = 64 * 1024;
  static constexpr Clock::duration kMaxDelay = std::chrono::milliseconds(100);

  // Writes the buffer out when a line is due at once, it is full, or its
  // oldest line has waited long enough.
  void Written();

  int fd_;
  bool line_at_once_;
  bool broken_ = false;
  std::string buffer_;
  Clock::time_point last_write_{};  // far past: the first line goes out at once
};

}  // namespace morwick::cli
