// Test helper: a platform::Clock that says the time the test gave it, so that
// day files have known names and stamps, and a test moves the date (a new
// day, a clock set back, the old-log cutoff) without waiting. Header-only.
// Now() and Set() may be called from different threads.
#pragma once

#include <mutex>

#include "platform/clock.h"

namespace morwick::testing {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalDateTime now) : now_(now) {}

  platform::LocalDateTime Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Set(platform::LocalDateTime now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }

 private:
  mutable std::mutex mutex_;
  platform::LocalDateTime now_;
};

}  // namespace morwick::testing
