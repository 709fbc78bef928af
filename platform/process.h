// Facts about the running program.
#pragma once

#include <string>

namespace morwick::platform {

// Full path of the running executable ("" if it cannot be found).
std::u16string ExecutablePath();
// The program's own process id.
int ProcessId();

}  // namespace morwick::platform
