// Name patterns as the directory enumeration takes them: "*" stands for any
// run of characters (none included), "?" for exactly one character, every
// other character for itself. A character is one UTF-16 code unit and the
// comparison is exact (no case folding). "*.*" matches every name, with or
// without a dot, as it does on Windows.
// Pure and thread-safe.
#pragma once

#include <string_view>

namespace morwick::platform {

bool MatchesNamePattern(std::u16string_view name, std::u16string_view pattern);

}  // namespace morwick::platform
