// The day-number conversions count in eras of 400 years (146097 days), the
// period after which the Gregorian calendar repeats, with years starting on
// 1 March so that the leap day is the last day of a year.
#include "log/civil_date.h"

#include "log/format.h"

namespace morwick {
namespace {

constexpr std::int64_t kDaysPerEra = 146097;
constexpr std::int64_t kYearsPerEra = 400;
// Day number of 0000-03-01, the start of era 0, relative to 1970-01-01.
constexpr std::int64_t kEpochShift = 719468;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, kYearsPerEra);
  const std::int64_t year_of_era = year - era * kYearsPerEra;                   // 0..399
  const std::int64_t month_from_march = (month + 9) % 12;                       // 0..11
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;  // 0..365
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0..146096
  return era * kDaysPerEra + day_of_era - kEpochShift;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += kEpochShift;
  const std::int64_t era = FloorDiv(days, kDaysPerEra);
  const std::int64_t day_of_era = days - era * kDaysPerEra;  // 0..146096
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0..365
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;           // 0..11
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  date.month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  date.year = year_of_era + era * kYearsPerEra + (date.month <= 2 ? 1 : 0);
  return date;
}

std::u16string FormatIsoDate(const CivilDate& date) {
  return FormatText(u"%.4d-%.2d-%.2d", {static_cast<long long>(date.year), date.month, date.day});
}

}  // namespace morwick
