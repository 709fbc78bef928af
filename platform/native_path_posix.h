// The byte form of a path for POSIX calls. A path that holds U+0000 has no
// byte form (the call would act on the path cut at that character), so it
// gives nothing and the caller fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace morwick::platform {

inline std::optional<std::string> NativePath(std::u16string_view path) {
  std::string bytes = ToNative(path);
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return bytes;
}

}  // namespace morwick::platform
