// Facts about the running program.
#pragma once

#include <optional>
#include <string>

namespace morwick::platform {

// Full path of the running executable ("" if it cannot be found).
std::u16string ExecutablePath();
// The program's own process id.
int ProcessId();

// POSIX: opens the null device onto each of the standard descriptors 0, 1
// and 2 that is closed, in that order. A program started with one of them
// closed (`>&-`, as cron and some service managers start it) would
// otherwise hand that number to the first file it opens, and whatever it
// writes to standard output or error would land in that file. Call it first
// thing in main, before anything opens a file. Returns false when a closed
// descriptor could not be filled (no /dev/null); the others are filled all
// the same. Windows: nothing to do (a closed standard handle is never
// reused by a file), true.
bool FillClosedStandardDescriptors();

// Has the threads that allocate from now on share at most `arenas` heaps
// of the C library, where glibc would give each thread its own up to eight
// per processor: each heap keeps what its threads freed, so that many
// threads each doing little would hold many times the memory one does.
// Nothing to do elsewhere (Windows' heap is one per process).
void ShareHeapsAmongThreads(int arenas);

// Whether the program runs with root's rights (effective user id 0); never
// on Windows.
bool RunsAsRoot();
// The value of the environment variable `name` (nothing when it is unset),
// as given: the caller judges it.
std::optional<std::u16string> EnvironmentVariable(const char* name);
// POSIX: the home folder the user database gives the effective user, ""
// when it has none. Windows: "".
std::u16string UserDatabaseHome();

}  // namespace morwick::platform
