// The POSIX local clock. The conversion to local calendar time (localtime_r)
// costs many times what reading the clock does, and the logs read the clock
// for every record, several records for every file a run handles; so each
// thread keeps the calendar fields of the last second it converted, and
// converts again only when the second changes. A local offset changes only
// at a whole second, so the fields of one second are the same for all of it.
#include <time.h>

#include "platform/clock.h"

namespace morwick::platform {
namespace {

struct ConvertedSecond {
  bool valid = false;
  time_t second = 0;
  tm local{};
};

class PosixClock final : public Clock {
 public:
  LocalDateTime Now() const override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    thread_local ConvertedSecond last;
    if (!last.valid || last.second != now.tv_sec) {
      localtime_r(&now.tv_sec, &last.local);
      last.second = now.tv_sec;
      last.valid = true;
    }
    const tm& local = last.local;
    LocalDateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return result;
  }
};

}  // namespace

const Clock& SystemClock() {
  static const PosixClock clock;
  return clock;
}

std::u16string TimeSeparator() { return u":"; }

}  // namespace morwick::platform
