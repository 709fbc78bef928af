// The local clock, replaceable in tests (day roll-over, a clock set back and
// the old-log cutoff are tested without waiting).
#pragma once

#include <string>

namespace morwick::platform {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
};

// The operating system's local clock. Thread-safe.
const Clock& SystemClock();

// The user's time separator: ":" on POSIX, the regional setting on Windows.
std::u16string TimeSeparator();

}  // namespace morwick::platform
