#include <windows.h>

#include "platform/clock.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {
namespace {

class Win32Clock final : public Clock {
 public:
  LocalDateTime Now() const override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalDateTime result;
    result.year = now.wYear;
    result.month = now.wMonth;
    result.day = now.wDay;
    result.hour = now.wHour;
    result.minute = now.wMinute;
    result.second = now.wSecond;
    result.millisecond = now.wMilliseconds;
    return result;
  }
};

}  // namespace

const Clock& SystemClock() {
  static const Win32Clock clock;
  return clock;
}

std::u16string TimeSeparator() {
  wchar_t buffer[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, 8);
  if (length <= 1) return u":";  // the count includes the closing NUL
  return FromWide(buffer, static_cast<std::size_t>(length - 1));
}

}  // namespace morwick::platform
