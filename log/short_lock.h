// ShortLock: a mutex for locks held a few microseconds, such as a log's for
// one record. A thread that finds it taken spins a while before it sleeps:
// putting a thread to sleep and waking it again costs more than the write
// it waits for, and with a log per file and several workers writing, most
// waits are for one such write. Meets the standard's Lockable requirements
// (std::lock_guard, std::unique_lock). Not recursive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace morwick {

class ShortLock {
 public:
  void lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (try_lock()) return;
      Pause();
    }
    // Asleep on a condition variable rather than std::atomic::wait, whose
    // Windows form in this compiler's library is a fallback of its own: a
    // run with workers once hung at its stop under Wine while it was in use
    // (not seen again in 12 runs since), and the condition variable is the
    // proven form.
    std::unique_lock<std::mutex> guard(sleep_);
    // Sequentially consistent, with unlock's store and load: either unlock
    // sees this sleeper and wakes it, or the exchange here sees the lock
    // free. The check and the wait are under `sleep_`, which unlock takes to
    // wake, so no wake-up falls between them.
    sleepers_.fetch_add(1);
    while (locked_.exchange(true)) woken_.wait(guard);
    sleepers_.fetch_sub(1);
  }
  bool try_lock() {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() {
    locked_.store(false);
    if (sleepers_.load() > 0) {
      const std::lock_guard<std::mutex> guard(sleep_);
      woken_.notify_one();
    }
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
  std::atomic<int> sleepers_{0};
  std::mutex sleep_;
  std::condition_variable woken_;
};

}  // namespace morwick
