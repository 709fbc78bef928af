// The log encoding on POSIX: the names' own UTF-8 with byte escapes, so a
// record shows a name that is no UTF-8 with the bytes it has on disk.
#include "platform/text.h"
#include "platform/text_units.h"

namespace morwick::platform {

std::string ToLogEncoding(std::u16string_view text) { return ToNative(text); }

std::size_t PutLogEncoding(std::u16string_view text, char* out) { return PutNative(text, out); }

std::u16string FromLogEncoding(std::string_view bytes) { return FromNative(bytes); }

namespace {

// Nearly every name has no surrogate at all; a pass that only looks for one,
// which the compiler makes many units at a time, settles those.
bool HasSurrogate(std::u16string_view text) {
  unsigned found = 0;
  for (const char16_t unit : text) found |= static_cast<unsigned>((unit & 0xF800) == 0xD800);
  return found != 0;
}

}  // namespace

bool LogEncodingHolds(std::u16string_view text) {
  if (!HasSurrogate(text)) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) && !IsByteEscape(unit)) {
      return false;
    }
  }
  return true;
}

}  // namespace morwick::platform
