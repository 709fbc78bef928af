// The wide form of a path for Win32 calls: its extended-length form
// (long_path.h), so that no call is bound by MAX_PATH, and every file call
// gets its path from here. UTF-16 is Windows' own text, so that is all; a
// path that holds U+0000 has none (the call would act on the path cut at that
// character), so it gives nothing and the caller fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/long_path.h"

namespace morwick::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

inline std::optional<std::wstring> WidePath(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  const std::u16string extended = ExtendedLengthPath(path);
  return std::wstring(extended.begin(), extended.end());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(text, text + length);
}

}  // namespace morwick::platform
