// Proleptic Gregorian calendar arithmetic on day numbers, for the day files'
// names and the cutoff of the old-file deletion (today minus N days, across
// month, year and leap-day boundaries). Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace morwick {

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 (negative before it). `month` 1..12, `day` 1..31.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
// The date of a day number; the inverse of DaysFromCivil.
CivilDate CivilFromDays(std::int64_t days);

// "YYYY-MM-DD" for years 0..9999 (more digits for later years).
std::u16string FormatIsoDate(const CivilDate& date);

}  // namespace morwick
