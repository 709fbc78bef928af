// The activity lines a run writes besides a folder's and a file's (its
// path, with " - SKIP" or " - FAIL"): each in one place for the run engine,
// which shows them and copies them to the general log, and for FindLastRun,
// which reads them back from it.
#pragma once

#include <string_view>

namespace morwick {

inline constexpr std::u16string_view kStartLine = u"작업시작";
inline constexpr std::u16string_view kStopLine = u"작업중지!!!";
// Followed by the record that did not reach its day file.
inline constexpr std::u16string_view kLostRecordLine = u"로그기록실패!!! ";
// A folder's last line: the number of its files moved, then what was done.
inline constexpr std::u16string_view kTransformedCountEnd = u"건 변형처리";
inline constexpr std::u16string_view kRestoredCountEnd = u"건 복원처리";
inline constexpr std::u16string_view kUndoneCountEnd = u"건 되돌림처리";

}  // namespace morwick
