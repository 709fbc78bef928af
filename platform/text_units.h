// What the conversions of text.cpp share with the log encoding of each
// system (text_posix.cpp, text_win32.cpp): the kinds of UTF-16 code unit,
// and the copy of an ASCII run that every conversion starts with. Only for
// those files.
#pragma once

#include <cstddef>
#include <string_view>

namespace morwick::platform {

inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// U+DC80..U+DCFF: a byte that was no UTF-8, as FromNative gives it.
inline bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Narrows the ASCII units of `text` from `i` on into `out`, one byte each,
// and advances `out` past them; returns the position of the first unit that
// is not ASCII, or the end.
std::size_t CopyAsciiRun(std::u16string_view text, std::size_t i, char*& out);

}  // namespace morwick::platform
