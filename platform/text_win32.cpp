#include <windows.h>

#include "platform/text.h"

namespace morwick::platform {

std::string ToLogEncoding(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

void ToLogEncoding(std::u16string_view text, std::string& bytes) { bytes = ToLogEncoding(text); }

std::size_t PutLogEncoding(std::u16string_view text, char* out) {
  if (text.empty()) return 0;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int room = static_cast<int>(text.size() * kMaxEncodedBytesPerUnit);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, out, room, nullptr, nullptr);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void AppendLogEncoding(std::u16string_view text, std::string& bytes) {
  bytes += ToLogEncoding(text);
}

}  // namespace morwick::platform
