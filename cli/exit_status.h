// The exit statuses of morwick-cli, one set for every command (UsageText
// says what each means to the operator).
#pragma once

namespace morwick::cli {

inline constexpr int kExitDone = 0;
// A move failed, a file or folder could not be handled or read, a record
// could not be written or was not undone, or the question was declined.
inline constexpr int kExitFailures = 1;
inline constexpr int kExitUsage = 2;  // nothing renamed
inline constexpr int kExitStopped = 130;

}  // namespace morwick::cli
