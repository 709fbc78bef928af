// The system's limit on the length of one name, as a move meets it: a new
// name past it fails the move (MoveError::kNameTooLong), and the survey and
// the dry run predict that from the name alone.
//
// POSIX (Linux): 255 bytes of the name's native form (NAME_MAX; UTF-8, or
// the bytes a name not in UTF-8 has). Windows: 255 UTF-16 units, which
// every Windows file system holds, and the whole path at most 32,767 units
// in its extended-length form (long_path.h), which every file call is
// given. Pure; the same answer on the same system every time.
#pragma once

#include <cstddef>
#include <string_view>

namespace morwick::platform {

#ifdef _WIN32
inline constexpr std::size_t kMostNameUnits = 255;
inline constexpr std::size_t kMostPathUnits = 32767;
#else
inline constexpr std::size_t kMostNameBytes = 255;
#endif

// Whether `name` in the folder `folder` (its path, with or without trailing
// delimiter) is longer than the system allows.
bool NameTooLong(std::u16string_view folder, std::u16string_view name);

}  // namespace morwick::platform
