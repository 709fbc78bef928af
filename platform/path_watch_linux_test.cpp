// PathWatch is Linux's alone (inotify), so these tests are built there
// only; the folder handle's tests cover what a watch answers for on every
// system. Here: that a change is seen however its event is told (by signal
// or by reading the queue), whoever makes it, and that a thread that could
// miss the signal reads the queue instead.
#include "platform/path_watch_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

namespace fs = std::filesystem;
using morwick::testing::TempFolder;

// A watch on ROOT/store/day/f, with the folder open for it.
class PathWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.root() / "store/day/f");
    fd_ = open(Watched().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }

  std::string Watched() const { return (folder_.root() / "store/day/f").string(); }

  // Starts `watch` until it says nothing has changed: other tests make and
  // remove entries in the folders above this one (the temporary folder),
  // and each of those is a change on the way. A watch that says "changed"
  // whatever happened fails every try.
  ::testing::AssertionResult StartQuiet(PathWatch& watch) {
    for (int tries = 0; tries < 200; ++tries) {
      if (!watch.Start(fd_, Watched())) return ::testing::AssertionFailure() << "not watched";
      if (!watch.Changed()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "every watch said the way had changed";
  }

  // The folder above the watched one renamed by a child process, which has
  // ended when this returns.
  void RenameInAnotherProcess() {
    const std::string from = (folder_.root() / "store/day").string();
    const std::string to = (folder_.root() / "store/night").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(std::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  TempFolder folder_;
  int fd_ = -1;
};

// Runs `body` on a thread of its own that blocks `blocked` (0: none).
void OnThreadBlocking(int blocked, const std::function<void()>& body) {
  std::thread thread([&] {
    if (blocked != 0) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, blocked);
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
    body();
  });
  thread.join();
}

TEST_F(PathWatchTest, ThreadThatTakesSignalsIsToldByThemAndSeesAChangeOfAnotherProcess) {
  PathWatch watch;
  ASSERT_TRUE(StartQuiet(watch));
  EXPECT_TRUE(watch.signalled());
  RenameInAnotherProcess();
  EXPECT_TRUE(watch.Changed());
}

TEST_F(PathWatchTest, AChangeOfThisThreadIsSeenAtItsNextAsking) {
  PathWatch watch;
  ASSERT_TRUE(StartQuiet(watch));
  fs::rename(folder_.root() / "store/day/f", folder_.root() / "store/day/g");
  EXPECT_TRUE(watch.Changed());
}

// A thread blocking either signal would leave its change unmarked until it
// unblocks it: its watch reads the queue.
TEST_F(PathWatchTest, ThreadThatBlocksASignalOfTheWatchReadsTheQueue) {
  for (const int blocked : {SIGIO, PathWatch::Signal()}) {
    SCOPED_TRACE("blocked: " + std::to_string(blocked));
    OnThreadBlocking(blocked, [&] {
      PathWatch watch;
      ASSERT_TRUE(StartQuiet(watch));
      EXPECT_FALSE(watch.signalled());
      RenameInAnotherProcess();
      EXPECT_TRUE(watch.Changed());
    });
    fs::rename(folder_.root() / "store/night", folder_.root() / "store/day");
  }
}

// The kernel sends SIGIO where it cannot queue a watch's own signal: that
// says nothing of which watch, so every watch has changed.
TEST_F(PathWatchTest, PlainSigioMarksEveryWatchChanged) {
  PathWatch first;
  PathWatch second;
  ASSERT_TRUE(StartQuiet(first));
  ASSERT_TRUE(StartQuiet(second));
  ASSERT_TRUE(first.signalled() && second.signalled());
  ASSERT_EQ(pthread_kill(pthread_self(), SIGIO), 0);
  EXPECT_TRUE(first.Changed());
  EXPECT_TRUE(second.Changed());
  PathWatch after;
  EXPECT_TRUE(StartQuiet(after));
}

// A watch started anew on a descriptor number an earlier watch had, whose
// change was marked, starts unmarked.
TEST_F(PathWatchTest, NewWatchStartsUnmarked) {
  PathWatch watch;
  ASSERT_TRUE(StartQuiet(watch));
  fs::rename(folder_.root() / "store/day/f", folder_.root() / "store/day/g");
  ASSERT_TRUE(watch.Changed());
  fs::rename(folder_.root() / "store/day/g", folder_.root() / "store/day/f");
  EXPECT_TRUE(StartQuiet(watch));
}

// An ended watch's instance is kept for the thread's next watch: the new
// watch must hear of its own way only, never of the old one's, whether its
// events are signalled or read. A change on the old way is made several
// times, as the folders above both (the temporary folder's) change with
// other tests: a watch that heard the old way would hear it every time.
TEST_F(PathWatchTest, AKeptInstanceTellsTheNewWatchsWayOnly) {
  fs::create_directories(folder_.root() / "other/g");
  const std::string other = (folder_.root() / "other/g").string();
  const int other_fd = open(other.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other_fd, 0);
  for (const int blocked : {0, SIGIO}) {
    SCOPED_TRACE("blocked: " + std::to_string(blocked));
    OnThreadBlocking(blocked, [&] {
      PathWatch first;
      ASSERT_TRUE(StartQuiet(first));
      first.Stop();
      PathWatch second;
      bool quiet_after_an_old_change = false;
      for (int round = 0; round < 20 && !quiet_after_an_old_change; ++round) {
        ASSERT_TRUE(second.Start(other_fd, other));
        if (second.Changed()) continue;  // the folders above changed meanwhile
        fs::rename(folder_.root() / "store/day/f", folder_.root() / "store/day/f2");
        fs::rename(folder_.root() / "store/day/f2", folder_.root() / "store/day/f");
        quiet_after_an_old_change = !second.Changed();
      }
      EXPECT_TRUE(quiet_after_an_old_change) << "the new watch heard the old watch's way";
      EXPECT_EQ(second.signalled(), blocked == 0);
      fs::rename(folder_.root() / "other/g", folder_.root() / "other/h");
      EXPECT_TRUE(second.Changed());
      fs::rename(folder_.root() / "other/h", folder_.root() / "other/g");
    });
  }
  close(other_fd);
}

// The descriptors open in this process.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The instance a thread keeps goes with the thread.
TEST_F(PathWatchTest, AThreadsKeptInstanceIsClosedWhenItEnds) {
  const int before = OpenDescriptors();
  OnThreadBlocking(0, [&] {
    PathWatch watch;
    ASSERT_TRUE(StartQuiet(watch));
    watch.Stop();
    EXPECT_EQ(OpenDescriptors(), before + 1) << "kept for the next watch";
  });
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace morwick::platform
