/*
 * Builds day-file names from a date and a suffix, and takes such names apart again. Parsing goes
 * in stages: length, date pattern and extension first, then the numbers, then the calendar. Each
 * stage relies on the one before it, so their order matters.
 */
#include "log/day_log_names.h"

#include <algorithm>

namespace morwick {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Needs a name at least as long as the extension, or the unsigned subtraction wraps; HasDayLogForm
// checks the length first.
bool EndsWithExtension(std::u16string_view name) {
  const std::u16string_view end = name.substr(name.size() - kDayLogExtension.size());
#ifdef _WIN32
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  return std::equal(end.begin(), end.end(), kDayLogExtension.begin(),
                    [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
#else
  return end == kDayLogExtension;
#endif
}

// The number written in the digits name[from, to).
int Number(std::u16string_view name, std::size_t from, std::size_t to) {
  // At most four digits arrive here, so the value stays within 9999.
  int value = 0;
  for (std::size_t k = from; k < to; ++k) value = value * 10 + (name[k] - u'0');
  return value;
}

}  // namespace

std::u16string DayLogFileName(const CivilDate& date, std::u16string_view suffix) {
  std::u16string name = FormatIsoDate(date);
  name.append(suffix).append(kDayLogExtension);
  return name;
}

bool HasDayLogForm(std::u16string_view name) {
  if (name.size() < kDayLogDateLength + kDayLogExtension.size()) return false;
  for (std::size_t k = 0; k < kDayLogDateLength; ++k) {
    const char16_t c = name[k];
    if (k == 4 || k == 7 ? c != u'-' : !IsDigit(c)) return false;
  }
  return EndsWithExtension(name);
}

std::optional<DayLogName> ParseDayLogName(std::u16string_view name) {
  if (!HasDayLogForm(name)) return std::nullopt;
  const CivilDate date{Number(name, 0, 4), Number(name, 5, 7), Number(name, 8, 10)};
  // Keeps month and day in the range DaysFromCivil expects; 2017-02-29 passes here and fails
  // below, coming back as 2017-03-01.
  if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  // A day the month has: the day after it is in the next month.
  if (CivilFromDays(DaysFromCivil(date.year, date.month, date.day)) != date) return std::nullopt;
  const std::size_t suffix_length = name.size() - kDayLogDateLength - kDayLogExtension.size();
  return DayLogName{date, name.substr(kDayLogDateLength, suffix_length)};
}

}  // namespace morwick
