#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace morwick::platform {
namespace {

// The second as the clock reads it. On POSIX time() may lag it by a tick, so
// the real-time clock itself is read; on Windows time() reads the system time
// of the last tick, as GetLocalTime does.
time_t CurrentSecond() {
#ifdef _WIN32
  return time(nullptr);
#else
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
#endif
}

struct Fields {
  int year, month, day, hour, minute, second;
  friend bool operator==(const Fields&, const Fields&) = default;
};

Fields FieldsOf(const LocalDateTime& time) {
  return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

Fields SystemFieldsOf(time_t second) {
  tm local{};
#ifdef _WIN32
  localtime_s(&local, &second);
#else
  localtime_r(&second, &local);
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// The clock keeps the calendar fields of the second it last converted: every
// reading, across at least two changes of the second, must still show the
// system's own conversion of a second read just before or just after it.
TEST(SystemClockTest, EveryReadingShowsTheCurrentSecond) {
  const time_t first = CurrentSecond();
  int readings = 0;
  for (;;) {
    const time_t before = CurrentSecond();
    const Fields reading = FieldsOf(SystemClock().Now());
    const time_t after = CurrentSecond();
    ++readings;
    const bool matches = reading == SystemFieldsOf(before) || reading == SystemFieldsOf(after);
    ASSERT_TRUE(matches) << "reading " << readings << " shows a second that was not current";
    if (before >= first + 2) break;
  }
}

}  // namespace
}  // namespace morwick::platform
