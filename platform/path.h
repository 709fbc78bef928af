// Path helpers shared by the scan, the walk, the runs and the logs.
#pragma once

#include <string>

namespace morwick::platform {

// The separator that stands between a folder path and a name: "/" on POSIX,
// "\" on Windows.
#ifdef _WIN32
inline constexpr char16_t kPathDelimiter = u'\\';
#else
inline constexpr char16_t kPathDelimiter = u'/';
#endif

// The folder path with kPathDelimiter appended when its last character is
// not one; an empty path becomes the delimiter alone. Only the last
// character is looked at.
std::u16string WithTrailingDelimiter(std::u16string path);

}  // namespace morwick::platform
