#include "tests/cli_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace morwick::testing {
namespace {

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed: " + strerror(errno));
}

// A pseudo-terminal pair: the master stays with the test, the slave becomes
// one of the child's standard descriptors.
void OpenTerminal(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  Check(master >= 0, "posix_openpt");
  Check(grantpt(master) == 0 && unlockpt(master) == 0, "grantpt");
  slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  Check(slave >= 0, "open pty slave");
}

void OpenPipe(int fds[2]) { Check(pipe2(fds, O_CLOEXEC) == 0, "pipe2"); }

// Reads what `fd` has; closes it and sets it to -1 at its end (a terminal
// master reports the end as EIO once the child has closed its side).
void Drain(int& fd, std::string* sink) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    if (sink != nullptr) sink->append(buffer, static_cast<std::size_t>(n));
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  close(fd);
  fd = -1;
}

std::size_t CountLines(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

}  // namespace

std::string CliPath() { return MORWICK_CLI_PATH; }

CliProcess::CliProcess(const std::vector<std::string>& args) : CliProcess(args, Options{}) {}

CliProcess::CliProcess(const std::vector<std::string>& args, const Options& options) {
  const std::string executable = options.executable.empty() ? CliPath() : options.executable;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);

  int out_pipe[2];
  OpenPipe(out_pipe);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  out_fd_ = out_pipe[0];

  int err_write = -1;
  if (options.stderr_terminal) {
    OpenTerminal(err_fd_, err_write);
  } else {
    int err_pipe[2];
    OpenPipe(err_pipe);
    err_fd_ = err_pipe[0];
    err_write = err_pipe[1];
  }
  posix_spawn_file_actions_adddup2(&actions, err_write, STDERR_FILENO);

  int stdin_slave = -1;
  if (options.stdin_terminal) {
    OpenTerminal(stdin_master_, stdin_slave);
    posix_spawn_file_actions_adddup2(&actions, stdin_slave, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (!options.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  }

  std::vector<std::string> argv_text;
  argv_text.push_back(executable);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The child starts with no signal blocked or ignored, whatever the test
  // runner left in place, so that the stop signals reach it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int rc = posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_write);
  if (stdin_slave >= 0) close(stdin_slave);
  if (rc != 0) {
    errno = rc;
    pid_ = -1;
    Check(false, "posix_spawn");
  }
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {out_fd_, err_fd_, stdin_master_}) {
    if (fd >= 0) close(fd);
  }
}

void CliProcess::Type(std::string_view text) {
  Check(stdin_master_ >= 0, "typing without a terminal");
  Check(write(stdin_master_, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
        "write to terminal");
}

bool CliProcess::Pump(std::chrono::milliseconds wait) {
  pollfd fds[3];
  int* owners[3];
  std::string* sinks[3];
  nfds_t count = 0;
  auto add = [&](int& fd, std::string* sink) {
    if (fd < 0) return;
    fds[count] = pollfd{fd, POLLIN, 0};
    owners[count] = &fd;
    sinks[count] = sink;
    ++count;
  };
  add(out_fd_, &out_);
  add(err_fd_, &err_);
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  add(stdin_master_, nullptr);  // only the terminal's echo
  int ready = poll(fds, count, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents != 0) Drain(*owners[i], sinks[i]);
  }
  return true;
}

bool CliProcess::WaitForStdoutLines(std::size_t count, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (CountLines(out_) < count) {
    if (Clock::now() > deadline || out_fd_ < 0) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool CliProcess::WaitForStderr(std::string_view text, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (err_.find(text) == std::string::npos) {
    if (Clock::now() > deadline || err_fd_ < 0) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

void CliProcess::Signal(int signal_number) { Check(kill(pid_, signal_number) == 0, "kill"); }

int CliProcess::Wait(std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Pump(std::chrono::milliseconds(50))) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> CliProcess::OutLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out_.size()) {
    std::size_t end = out_.find('\n', start);
    if (end == std::string::npos) end = out_.size();
    lines.push_back(out_.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

CliResult RunCli(const std::vector<std::string>& args) {
  CliProcess process(args);
  CliResult result;
  result.status = process.Wait();
  result.out = process.out();
  result.err = process.err();
  result.lines = process.OutLines();
  return result;
}

}  // namespace morwick::testing
