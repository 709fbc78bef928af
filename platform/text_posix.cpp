// The log encoding on POSIX: the names' own UTF-8 with byte escapes, so a
// record shows a name that is no UTF-8 with the bytes it has on disk.
#include "platform/text.h"
#include "platform/text_units.h"

namespace morwick::platform {

std::string ToLogEncoding(std::u16string_view text) { return ToNative(text); }

std::size_t PutLogEncoding(std::u16string_view text, char* out) { return PutNative(text, out); }

std::u16string FromLogEncoding(std::string_view bytes) { return FromNative(bytes); }

bool LogEncodingHolds(std::u16string_view text) {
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
