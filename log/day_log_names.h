// The day logs' vocabulary, in one place for the code that writes them (the
// run engine's records, TLogFile's file names and its old-file deletion) and
// the code that reads them back (the undo plan, the last-run search): the
// processing-result log's record tags and its move record's format, the
// processing log's file-name suffix, and the day file's name,
// "YYYY-MM-DD" + suffix + ".Log" (the general log's suffix is empty).
//
// Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "log/civil_date.h"

namespace morwick {

// The function-name field of the processing log's three records.
inline constexpr std::u16string_view kMovedTag = u"SUCC";       // a file was moved
inline constexpr std::u16string_view kMoveFailedTag = u"FAIL";  // it could not be
inline constexpr std::u16string_view kSkippedTag = u"SIIP";     // it was left alone
// The moved record's message, "[old path] >> [new path]", and the text
// between its two paths.
inline constexpr std::u16string_view kMovedFormat = u"[%s] >> [%s]";
inline constexpr std::u16string_view kMovedArrow = u"] >> [";

// The processing-result log's file-name suffix.
inline constexpr std::u16string_view kProcessingSuffix = u"처리결과";
// Every day file's extension, and the enumeration pattern that finds them.
inline constexpr std::u16string_view kDayLogExtension = u".Log";
inline constexpr std::u16string_view kDayLogPattern = u"*.Log";
// "YYYY-MM-DD".
inline constexpr std::size_t kDayLogDateLength = 10;

// The name of the day file of `date` with `suffix`.
std::u16string DayLogFileName(const CivilDate& date, std::u16string_view suffix);

// Whether `name` has the form of a day file's name: "YYYY-MM-DD" in ASCII
// digits (any numbers), then any suffix, then ".Log". Windows compares the
// extension as its file system compares names, ignoring letter case (the
// enumeration's "*.Log" already does): there "x.LOG" is the file a log
// would open as "x.Log".
bool HasDayLogForm(std::u16string_view name);

// A day file's name taken apart. `suffix` views the name given.
struct DayLogName {
  CivilDate date;
  std::u16string_view suffix;  // empty for the general log
};
// The date and suffix of a day file's name: HasDayLogForm, and the date is
// one of the calendar's (month 1..12, a day the month has). Nothing
// otherwise.
std::optional<DayLogName> ParseDayLogName(std::u16string_view name);

}  // namespace morwick
