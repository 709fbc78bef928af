// The wide form of a path for Win32 calls. UTF-16 is Windows' own form, so
// this is a copy; a path that holds U+0000 has none (the call would act on the
// path cut at that character), so it gives nothing and the caller fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morwick::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

inline std::optional<std::wstring> WidePath(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  return std::wstring(path.begin(), path.end());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(text, text + length);
}

}  // namespace morwick::platform
