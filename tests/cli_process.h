// Runs the built morwick-cli as a child process for the tests: its standard
// output and error are gathered from pipes (or, on request, some of its
// standard descriptors are a terminal, so that it believes it talks to a
// person), it can be stopped mid-run as an operator stops it, and every wait
// is bounded so that a hanging tool fails the test instead of stopping the
// suite.
//
// The terminal: on POSIX one pseudo-terminal per descriptor asked for. On
// Windows the child's console: a pseudo console of the child's own, which
// the test process attaches itself to while the child lives (to open its
// handles, read its screen and send it control events), so only one such
// child runs at a time, and a test started in a console of its own leaves
// that console for good. A child that is to be stopped gets one as well,
// since the console is the only way a stop key reaches a Windows process.
//
// Not thread-safe; one object per child.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morwick::testing {

// The tool built alongside the tests.
std::string CliPath();

// How the tool ends each line it writes to a pipe or a file: Windows' C
// runtime writes "\n" as "\r\n" there, as Windows programs do.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// True when the tests run under Wine rather than Windows itself (never on
// POSIX): a few console events Wine does not pass on.
bool RunsUnderWine();

// The two ways an operator stops a run. POSIX: SIGINT and SIGTERM. Windows:
// Ctrl-C and Ctrl-Break, as console control events.
enum class StopSignal { kInterrupt, kTerminate };

class CliProcess {
 public:
  struct Options {
    std::string executable;        // empty: CliPath()
    bool stdin_terminal = false;   // otherwise the null device
    bool stdout_terminal = false;  // otherwise a pipe
    bool stderr_terminal = false;  // otherwise a pipe
    bool stoppable = false;        // Stop will be called
    std::string working_folder;    // empty: the test's own
    // POSIX only: the child starts with these standard descriptors closed,
    // as `<&-`, `>&-` and `2>&-` start it (nothing of it is read there).
    bool stdin_closed = false;
    bool stdout_closed = false;
    bool stderr_closed = false;
    // Variables of the child's environment, set over the test's own (an
    // empty value: removed). Unless given here, MORWICK_LANG is "en" (the
    // tests read the English texts) and TERM "xterm" (a terminal that
    // draws with escape sequences).
    std::vector<std::pair<std::string, std::string>> environment;
  };

  explicit CliProcess(const std::vector<std::string>& args);
  CliProcess(const std::vector<std::string>& args, const Options& options);
  ~CliProcess();  // kills a child still running
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Types into the terminal that is the child's standard input; "\n" is the
  // Enter key.
  void Type(std::string_view text);
  // Reads output until standard output holds `count` complete lines (false
  // on timeout or when the child ended first).
  bool WaitForStdoutLines(std::size_t count, std::chrono::seconds timeout);
  // Reads output until standard error contains `text`.
  bool WaitForStderr(std::string_view text, std::chrono::seconds timeout);
  // Sends the stop signal (the child must have been made stoppable); false
  // when the system refused to send it.
  bool Stop(StopSignal signal);
  // Reads everything to the end and reaps the child. Its exit status (on
  // POSIX 128 + the signal that killed it); -1 on timeout (the child is
  // killed).
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(60));

  // What came through the pipes, and, on POSIX, what the tool wrote to a
  // terminal standing for the same descriptor (with the terminal's "\r\n").
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // Standard output split at kLineEnd.
  std::vector<std::string> OutLines() const;

#ifdef _WIN32
  // What the child's console shows, row by row, as UTF-8 without the blanks
  // that fill each row; the rows below the last one written are left out.
  // Read from the console itself, as an operator would see it.
  std::vector<std::string> ScreenLines() const;
  // What the console sent out as it drew the screen: UTF-8 with the
  // terminal sequences it draws with.
  const std::string& ConsoleStream() const;
#endif

 private:
  // One round of reading whatever is ready; false when nothing is open.
  bool Pump(std::chrono::milliseconds wait);

  struct Child;  // the system's handles on the child and its pipes
  std::unique_ptr<Child> child_;
  std::string out_;
  std::string err_;
};

// Sends the test process itself the interrupt an operator's Ctrl-C sends,
// for tests of the tool's stop handling in-process (POSIX: SIGINT; Windows:
// Ctrl-C on a console made for the purpose). Since Windows runs a control
// handler on a thread of its own, it waits, within a bound, until `arrived`
// says the handler has run; returns what `arrived` says last.
bool InterruptThisProcess(const std::function<bool()>& arrived);

// The environment of a child about to be started (Options::environment
// and its defaults), set in this process for as long as the object lives
// (the child takes a copy as it starts) and put back as it was after.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& variables);
  ~ChildEnvironment();
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Runs the tool to its end: a shorthand for the common case.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> lines;  // standard output split into lines
};
CliResult RunCli(const std::vector<std::string>& args);

}  // namespace morwick::testing
