// Runs the built morwick-cli as a child process for the tests: its standard
// output and error are gathered from pipes (or, on request, its standard
// input and error are pseudo-terminals, so that it believes it talks to a
// person), it can be signalled mid-run, and every wait is bounded so that a
// hanging tool fails the test instead of stopping the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::testing {

// The tool built alongside the tests.
std::string CliPath();

class CliProcess {
 public:
  struct Options {
    std::string executable;        // empty: CliPath()
    bool stdin_terminal = false;   // otherwise /dev/null
    bool stderr_terminal = false;  // otherwise a pipe
    std::string working_folder;    // empty: the test's own
  };

  explicit CliProcess(const std::vector<std::string>& args);
  CliProcess(const std::vector<std::string>& args, const Options& options);
  ~CliProcess();  // kills a child still running
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Types into the terminal that is the child's standard input.
  void Type(std::string_view text);
  // Reads output until standard output holds `count` complete lines (false
  // on timeout or when the child ended first).
  bool WaitForStdoutLines(std::size_t count, std::chrono::seconds timeout);
  // Reads output until standard error contains `text`.
  bool WaitForStderr(std::string_view text, std::chrono::seconds timeout);
  void Signal(int signal_number);
  // Reads everything to the end and reaps the child. The exit status, or
  // 128 + the signal that killed it; -1 on timeout (the child is killed).
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(60));

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  std::vector<std::string> OutLines() const;

 private:
  // One round of reading whatever is ready; false when nothing is open.
  bool Pump(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int stdin_master_ = -1;
  std::string out_;
  std::string err_;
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
