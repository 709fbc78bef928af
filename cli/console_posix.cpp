#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "cli/console.h"

namespace morwick::cli {
namespace {

volatile sig_atomic_t g_stop_signalled = 0;

extern "C" void OnStopSignal(int) { g_stop_signalled = 1; }

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read must return
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  Handle(SIGINT, OnStopSignal);
  Handle(SIGTERM, OnStopSignal);
  Handle(SIGPIPE, SIG_IGN);
}

bool StopSignalled() { return g_stop_signalled != 0; }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

AnswerStatus ReadAnswerLine(std::string& line) {
  line.clear();
  for (;;) {
    if (StopSignalled()) return AnswerStatus::kInterrupted;
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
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

LineOutput::LineOutput(int fd, bool line_at_once) : fd_(fd), line_at_once_(line_at_once) {
  if (!line_at_once_) buffer_.reserve(kBufferLimit + 4096);
}

LineOutput::~LineOutput() { Flush(); }

void LineOutput::WriteLine(std::string_view text) {
  if (broken_) return;
  buffer_.append(text);
  buffer_.push_back('\n');
  if (line_at_once_ || buffer_.size() >= kBufferLimit) {
    Flush();
    return;
  }
  Clock::time_point now = Clock::now();
  if (now - last_write_ >= kMaxDelay) Flush();
}

void LineOutput::Flush() {
  if (!broken_ && !buffer_.empty() && !WriteAll(fd_, buffer_)) broken_ = true;
  buffer_.clear();
  last_write_ = Clock::now();
}

}  // namespace morwick::cli
