// ShortLock: a mutex for locks held a few microseconds, such as a log's for
// one record. A thread that finds it taken spins a while before it sleeps:
// putting a thread to sleep and waking it again costs more than the write
// it waits for, and with a log per file and several workers writing, most
// waits are for one such write. Meets the standard's Lockable requirements
// (std::lock_guard, std::unique_lock). Not recursive.
#pragma once

#include <atomic>

namespace morwick {

class ShortLock {
 public:
  void lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (!locked_.load(std::memory_order_relaxed) &&
          !locked_.exchange(true, std::memory_order_acquire)) {
        return;
      }
      Pause();
    }
    // Sequentially consistent, with unlock's store and load: either unlock
    // sees this waiter and wakes it, or the exchange here sees the lock free.
    waiters_.fetch_add(1);
    while (locked_.exchange(true)) locked_.wait(true);
    waiters_.fetch_sub(1);
  }
  bool try_lock() {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() {
    locked_.store(false);
    if (waiters_.load() > 0) locked_.notify_one();
  }

 private:
  // About the time of a write(2) of a record, in pause instructions.
  static constexpr int kSpins = 4000;
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::atomic<bool> locked_{false};
  std::atomic<int> waiters_{0};
};

}  // namespace morwick
