#include "platform/path_watch_linux.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morwick::platform {
namespace {

// The file systems whose every change goes through this kernel.
bool IsLocalFileSystem(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
      return true;
    default:
      return false;
  }
}

// Where a path leads changes only with the names on its way: no attribute
// event is asked for. An attribute event on a folder would also be one on
// each of its entries, and the kernel marks every entry of a folder so
// watched, a walk over all of them at each watch.
constexpr std::uint32_t kFolderEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;
constexpr std::uint32_t kOnTheWayEvents = kFolderEvents | IN_MOVE | IN_CREATE | IN_DELETE;

// Told by signal. The kernel signals a watch's first event to the thread
// that started it (F_SETSIG, F_SETOWN_EX), whose handler marks the watch's
// descriptor; asking whether anything changed is then a load, no read.
// The signal is delivered before that thread next returns from the kernel,
// so a change made before the thread's last system call returned is marked
// by the time it asks, as a read would have found its event. An event the
// kernel could not queue a signal for comes as SIGIO instead, which marks
// every watch.
constexpr int kMarkedDescriptors = 1024;  // watches on higher ones are read
std::atomic<bool> g_marked[kMarkedDescriptors];
std::atomic<std::uint64_t> g_unqueued_signals{0};

static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the signal handler stores to these");

void OnWatchSignal(int signal, siginfo_t* info, void*) {
  if (signal != SIGIO && info != nullptr && info->si_fd >= 0 && info->si_fd < kMarkedDescriptors) {
    g_marked[info->si_fd].store(true);
  } else {
    g_unqueued_signals.fetch_add(1);
  }
}

// Whether `signal` has no handler but ours, made ours where it had none.
bool HandledByUs(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnWatchSignal) return true;
  if (current.sa_handler != SIG_DFL) return false;  // the program's own
  struct sigaction ours {};
  ours.sa_sigaction = OnWatchSignal;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  return sigaction(signal, &ours, nullptr) == 0;
}

// Whether this process can be told of events by signal: both signals
// handled by OnWatchSignal, installed once for the process.
bool SignalsHandled() {
  static std::once_flag once;
  static bool handled = false;
  std::call_once(once, [] { handled = HandledByUs(PathWatch::Signal()) && HandledByUs(SIGIO); });
  return handled;
}

// Whether a signal sent to this thread now would reach its handler: a
// thread that blocks either signal would leave a change unmarked.
bool ThreadTakesSignals() {
  sigset_t blocked;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0) return false;
  return sigismember(&blocked, PathWatch::Signal()) == 0 && sigismember(&blocked, SIGIO) == 0;
}

// Has the events of the new inotify instance `fd` (no watch on it yet)
// signalled to the calling thread, its mark cleared; false where that
// cannot be, and then its queue is read.
bool SignalEventsToThisThread(int fd) {
  if (fd >= kMarkedDescriptors || !SignalsHandled() || !ThreadTakesSignals()) return false;
  const f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(gettid())};
  if (fcntl(fd, F_SETSIG, PathWatch::Signal()) != 0 || fcntl(fd, F_SETOWN_EX, &owner) != 0)
    return false;
  // A signal still on its way for an earlier instance with this number
  // marks it: a change more is only looked up.
  g_marked[fd].store(false);
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

// Reads `fd`'s queue empty: whether there was any event in it; nothing
// when it cannot be read.
std::optional<bool> ReadQueueEmpty(int fd) {
  alignas(inotify_event) char events[4096];
  bool any = false;
  for (;;) {
    const ssize_t length = read(fd, events, sizeof events);
    if (length > 0) {
      any = true;
      continue;
    }
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return any;
    return std::nullopt;
  }
}

// An inotify instance with no watch left, kept for the thread's next watch.
// Closing an instance waits until the kernel has let go of its marks (a
// grace period, a tenth of a millisecond and often more): a run that
// watched each folder's path closed one per folder, each a wait. Kept per
// thread, as its signals go to the thread that opened it.
//
// Trivially destructible, so that a watch ended by a destructor run after
// the thread's spare is closed (at the thread's or the program's end) still
// finds it, ended, and closes its instance instead.
struct SpareInstance {
  int fd = -1;
  bool signalled = false;
  bool ended = false;  // closed with its thread: no instance is kept again
};
thread_local SpareInstance t_spare;

// Closes the thread's spare when the thread ends.
struct SpareCloser {
  bool armed = false;
  ~SpareCloser() {
    if (t_spare.fd >= 0) close(t_spare.fd);
    t_spare.fd = -1;
    t_spare.ended = true;
  }
};
thread_local SpareCloser t_spare_closer;

}  // namespace

int PathWatch::Signal() { return SIGRTMIN + 4; }

PathWatch::~PathWatch() { Stop(); }

void PathWatch::Stop() {
  if (fd_ >= 0 && !Park()) close(fd_);
  fd_ = -1;
  signalled_ = false;
  watches_.clear();
}

// Its watches removed and its queue read empty (the removals' own
// IN_IGNORED events with it), the instance is the thread's spare, its mark
// cleared after its last event's signal has come. Only the thread that
// opened it keeps it, and only one.
bool PathWatch::Park() {
  if (t_spare.ended || t_spare.fd >= 0 || owner_ != gettid()) return false;
  for (const int watch : watches_) {
    // A watch the kernel ended itself (its folder deleted) is gone already.
    if (inotify_rm_watch(fd_, watch) != 0 && errno != EINVAL) return false;
  }
  if (!ReadQueueEmpty(fd_)) return false;
  if (signalled_) g_marked[fd_].store(false);
  t_spare_closer.armed = true;  // its first use on this thread: it closes the spare at the end
  t_spare.fd = fd_;
  t_spare.signalled = signalled_;
  return true;
}

bool PathWatch::OpenInstance(int watched_fd) {
  Stop();
  if (!IsLocalFileSystem(watched_fd)) return false;
  owner_ = gettid();
  unqueued_at_start_ = g_unqueued_signals.load();
  if (t_spare.fd >= 0) {
    fd_ = t_spare.fd;
    signalled_ = t_spare.signalled;
    t_spare.fd = -1;
    return true;
  }
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  signalled_ = SignalEventsToThisThread(fd_);
  return true;
}

bool PathWatch::Watch(const char* path, std::uint32_t events) {
  const int watch = inotify_add_watch(fd_, path, events);
  if (watch < 0) return false;
  watches_.push_back(watch);
  return true;
}

bool PathWatch::Start(int folder_fd, const std::string& native_path) {
  Stop();
  if (native_path.empty() || native_path[0] != '/' || !OpenInstance(folder_fd)) return false;
  if (!Watch(native_path.c_str(), kFolderEvents)) {
    Stop();
    return false;
  }
  // Each folder the path goes through, "/" first, as the path names it: a
  // link on the way is followed to the folder it leads to, and the folder
  // holding the link is watched itself as the prefix before it.
  for (std::size_t end = native_path.find('/', 1); end != std::string::npos;
       end = native_path.find('/', end + 1)) {
    const std::string on_the_way = native_path.substr(0, end);
    if (!Watch(on_the_way.c_str(), kOnTheWayEvents)) {
      Stop();
      return false;
    }
  }
  if (native_path != "/" && !Watch("/", kOnTheWayEvents)) {
    Stop();
    return false;
  }
  return true;
}

// IN_ATTRIB tells a change of the link count (Linux 2.6.25 on), as well as
// of the mode, owner or times; a write gives IN_MODIFY, not asked for.
bool PathWatch::StartOnFile(int file_fd) {
  Stop();
  if (file_fd < 0 || !OpenInstance(file_fd)) return false;
  const std::string path = "/proc/self/fd/" + std::to_string(file_fd);
  if (!Watch(path.c_str(), IN_ATTRIB | IN_DELETE_SELF | IN_UNMOUNT)) {
    Stop();
    return false;
  }
  return true;
}

bool PathWatch::Changed() {
  if (fd_ < 0) return true;
  if (signalled_) return g_marked[fd_].load() || g_unqueued_signals.load() != unqueued_at_start_;
  return ReadQueueEmpty(fd_).value_or(true);
}

}  // namespace morwick::platform
