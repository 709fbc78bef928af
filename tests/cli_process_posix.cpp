// CliProcess on POSIX: posix_spawn, pipes and pseudo-terminals.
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

#include "tests/cli_process.h"

// Runs a program as a child process, collects what it writes to standard output and error, and
// feeds it keys through a pseudo-terminal. The constructor connects the descriptors and spawns the
// child. From then on output arrives only inside Pump, which moves ready bytes into out_ and err_;
// the two WaitFor methods and Wait call it in a loop until their condition or deadline. A
// descriptor of -1 in Child means absent or finished, and a pid of -1 means there is no child left
// to reap, which the destructor relies on.
extern char** environ;

namespace morwick::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it must come directly after the failing call; a caller holding an error code
// stores it in errno first.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed: " + strerror(errno));
}

// A pseudo-terminal pair: the master stays with the test, the slave becomes
// one of the child's standard descriptors.
void OpenTerminal(int& master, int& slave) {
  // O_NOCTTY keeps the new terminal from becoming the test's own controlling terminal.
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
    // A null sink still has its bytes read, just thrown away.
    if (sink != nullptr) sink->append(buffer, static_cast<std::size_t>(n));
    return;
  }
  // Nothing was lost or ended here, so the descriptor stays open for the next Pump.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  close(fd);
  fd = -1;
}

// Counts finished lines only: "a\nb" gives 1, because "b" has no line end yet.
std::size_t CountLines(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

int SignalNumber(StopSignal signal) { return signal == StopSignal::kInterrupt ? SIGINT : SIGTERM; }

}  // namespace

struct CliProcess::Child {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  int stdin_master = -1;
};

std::string CliPath() { return MORWICK_CLI_PATH; }

bool RunsUnderWine() { return false; }

bool InterruptThisProcess(const std::function<bool()>& arrived) {
  raise(SIGINT);
  return arrived();
}

CliProcess::CliProcess(const std::vector<std::string>& args) : CliProcess(args, Options{}) {}

CliProcess::CliProcess(const std::vector<std::string>& args, const Options& options)
    : child_(std::make_unique<Child>()) {
  Child& child = *child_;
  const std::string executable = options.executable.empty() ? CliPath() : options.executable;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);

  // The descriptor the child gets as `target`: a terminal's slave or a
  // pipe's writing end; the test keeps the other end in `ours`.
  std::vector<int> child_ends;
  auto output = [&](bool terminal, int& ours, int target) {
    int theirs = -1;
    if (terminal) {
      OpenTerminal(ours, theirs);
    } else {
      int fds[2];
      OpenPipe(fds);
      ours = fds[0];
      theirs = fds[1];
    }
    // dup2 gives `target` without the close-on-exec flag, so it survives the exec while the pipe's
    // original descriptors close there.
    posix_spawn_file_actions_adddup2(&actions, theirs, target);
    child_ends.push_back(theirs);
  };
  if (options.stdout_closed) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    output(options.stdout_terminal, child.out_fd, STDOUT_FILENO);
  }
  if (options.stderr_closed) {
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  } else {
    output(options.stderr_terminal, child.err_fd, STDERR_FILENO);
  }

  if (options.stdin_closed) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else if (options.stdin_terminal) {
    int stdin_slave = -1;
    OpenTerminal(child.stdin_master, stdin_slave);
    posix_spawn_file_actions_adddup2(&actions, stdin_slave, STDIN_FILENO);
    child_ends.push_back(stdin_slave);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // File actions run before the exec, so a relative executable path is looked up from this folder.
  if (!options.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  }

  std::vector<std::string> argv_text;
  argv_text.push_back(executable);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text's strings, so argv_text must not change or go away before
  // posix_spawn returns.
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

  int rc = 0;
  {
    // Has to live across posix_spawn, which takes the child's variables from environ.
    const ChildEnvironment environment(options.environment);
    rc = posix_spawn(&child.pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // If the test kept a writing end open, the pipe would never report its end and Pump would go on
  // returning true.
  for (int fd : child_ends) close(fd);
  if (rc != 0) {
    // posix_spawn returns its error code instead of setting errno, which Check prints.
    errno = rc;
    child.pid = -1;
    Check(false, "posix_spawn");
  }
}

CliProcess::~CliProcess() {
  // The guard matters: kill with -1 would signal every process the test may signal.
  if (child_->pid > 0) {
    kill(child_->pid, SIGKILL);
    waitpid(child_->pid, nullptr, 0);
  }
  for (int fd : {child_->out_fd, child_->err_fd, child_->stdin_master}) {
    if (fd >= 0) close(fd);
  }
}

void CliProcess::Type(std::string_view text) {
  Check(child_->stdin_master >= 0, "typing without a terminal");
  Check(write(child_->stdin_master, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
        "write to terminal");
}

bool CliProcess::Pump(std::chrono::milliseconds wait) {
  Child& child = *child_;
  pollfd fds[3];
  int* owners[3];
  std::string* sinks[3];
  nfds_t count = 0;
  auto add = [&](int& fd, std::string* sink) {
    if (fd < 0) return;
    fds[count] = pollfd{fd, POLLIN, 0};
    // Points at the field in Child, so that Drain's -1 is seen by later calls.
    owners[count] = &fd;
    sinks[count] = sink;
    ++count;
  };
  add(child.out_fd, &out_);
  add(child.err_fd, &err_);
  // Decided before the stdin terminal is added: its master may stay open, but it alone must not
  // keep a caller's loop going.
  if (child.out_fd < 0 && child.err_fd < 0) return false;
  add(child.stdin_master, nullptr);  // only the terminal's echo
  int ready = poll(fds, count, static_cast<int>(wait.count()));
  // A timeout or an interrupted poll says nothing about the end, so the caller goes on and checks
  // its own deadline.
  if (ready <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    // Any event counts, not just POLLIN: a hang-up without data must reach read for the end to be
    // noticed.
    if (fds[i].revents != 0) Drain(*owners[i], sinks[i]);
  }
  return true;
}

bool CliProcess::WaitForStdoutLines(std::size_t count, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (CountLines(out_) < count) {
    // Checked only after the count falls short, so lines already collected succeed even when the
    // stream has closed.
    if (Clock::now() > deadline || child_->out_fd < 0) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool CliProcess::WaitForStderr(std::string_view text, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (err_.find(text) == std::string::npos) {
    if (Clock::now() > deadline || child_->err_fd < 0) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool CliProcess::Stop(StopSignal signal) { return kill(child_->pid, SignalNumber(signal)) == 0; }

int CliProcess::Wait(std::chrono::seconds timeout) {
  Child& child = *child_;
  const Clock::time_point deadline = Clock::now() + timeout;
  // Reading while waiting keeps the child from blocking on a full pipe. The loop ends when both
  // outputs are closed, not when the child exits.
  while (Pump(std::chrono::milliseconds(50))) {
    if (Clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
      child.pid = -1;
      return -1;
    }
  }
  // Both pipes may be closed long before the end (or never have been
  // opened): the wait for the child itself is bounded too.
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leads to the deadline check and a 10 ms
    // sleep.
    const pid_t ended = waitpid(child.pid, &status, WNOHANG);
    if (ended == child.pid || (ended < 0 && errno != EINTR)) break;
    if (Clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
      child.pid = -1;
      return -1;
    }
    usleep(10000);
  }
  child.pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: death by SIGINT (2) gives 130, the same value as a child that
  // exits with 130 itself; SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace morwick::testing
