// The short lock excludes: threads that spin and threads that sleep on it
// alike, with a holder that keeps it far longer than the spin lasts.
#include "log/short_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace morwick {
namespace {

// Counts with a plain read and write under the lock: any two holders at
// once lose increments.
TEST(ShortLockTest, NoTwoThreadsHoldItAtOnce) {
  ShortLock lock;
  long long count = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard hold(lock);
        const long long seen = count;
        count = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, static_cast<long long>(kThreads) * kRounds);
}

// A holder that sleeps sends the others past their spin into sleep; each
// must be woken when it lets go, or the test hangs (CTest's timeout).
TEST(ShortLockTest, ThreadsThatSleptOnItAreWokenInTurn) {
  ShortLock lock;
  int inside = 0;
  int most_inside = 0;
  int done = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        std::lock_guard hold(lock);
        ++inside;
        most_inside = std::max(most_inside, inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
        ++done;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(done, 20);
  EXPECT_EQ(most_inside, 1);
}

TEST(ShortLockTest, TryLockFailsWhileHeldAndSucceedsAfter) {
  ShortLock lock;
  lock.lock();
  bool taken = true;
  std::thread other([&] { taken = lock.try_lock(); });
  other.join();
  EXPECT_FALSE(taken);
  lock.unlock();
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

}  // namespace
}  // namespace morwick
