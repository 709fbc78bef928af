#include <windows.h>

#include "platform/text.h"

namespace morwick::platform {

std::size_t PutLogEncoding(std::u16string_view text, char* out) {
  if (text.empty()) return 0;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int room = static_cast<int>(text.size() * kMaxEncodedBytesPerUnit);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, out, room, nullptr, nullptr);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::string ToLogEncoding(std::u16string_view text) {
  std::string bytes(text.size() * kMaxEncodedBytesPerUnit, '\0');
  bytes.resize(PutLogEncoding(text, bytes.data()));
  return bytes;
}

}  // namespace morwick::platform
