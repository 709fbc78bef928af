#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "cli/console.h"

namespace morwick::cli {
namespace {

// Raised in a signal handler and read by every worker of a run: a
// lock-free atomic is safe for both (a volatile sig_atomic_t only for the
// handler and one thread).
std::atomic<bool> g_stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { g_stop_signalled.store(true); }

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read must return
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void InstallStopSignals() {
  Handle(SIGINT, OnStopSignal);
  Handle(SIGTERM, OnStopSignal);
  Handle(SIGPIPE, SIG_IGN);
}

bool StopSignalled() { return g_stop_signalled.load(); }

void ForgetStopSignalForTests() { g_stop_signalled.store(false); }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::string EraseLine(std::size_t width) {
  static const bool ansi = TerminalTakesAnsi(std::getenv("TERM"));
  return ansi ? "\r\x1b[K" : BlankLine(width);
}

AnswerStatus ReadAnswerLine(std::string& line) {
  line.clear();
  for (;;) {
    if (StopSignalled()) return AnswerStatus::kInterrupted;
    char c;
    ssize_t n = read(kStdin, &c, 1);
    if (n < 0 && errno == EINTR) continue;  // the flag test above decides
    if (n <= 0) return line.empty() ? AnswerStatus::kEndOfInput : AnswerStatus::kLine;
    if (c == '\n') return AnswerStatus::kLine;
    line.push_back(c);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace morwick::cli
