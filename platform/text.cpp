// UTF-8 <-> UTF-16 with byte escapes.
//
// The decoder accepts exactly the well-formed UTF-8 of the Unicode standard
// (no overlong forms, no encoded surrogates, nothing above U+10FFFF). Every
// byte that does not start a well-formed sequence becomes U+DC00 + byte
// (U+DC80..U+DCFF, since ASCII bytes are always well formed) and decoding
// resumes at the next byte. Encoded surrogates are never well formed, so an
// escape can only come from a byte, and the encoder turns it back into that
// byte: any byte string survives FromNative then ToNative unchanged.
#include "platform/text.h"

#include <cstdint>

namespace morwick::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at `pos` and its code point, or 0 when
// the byte there does not start one.
std::size_t DecodeOne(std::string_view bytes, std::size_t pos, char32_t& code_point) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char second_min = 0x80, second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - pos < length) return 0;
  if (at(1) < second_min || at(1) > second_max) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (at(i) & 0x3F);
  code_point = value;
  return length;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Shared encoder; `restore_escapes` decides whether U+DC80..U+DCFF give back
// their byte or count as the lone surrogates they are.
std::string Encode(std::u16string_view text, bool restore_escapes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t high = unit - 0xD800, low = text[i + 1] - 0xDC00;
      AppendUtf8(out, 0x10000 + ((high << 10) | low));
      ++i;
    } else if (restore_escapes && IsByteEscape(unit)) {
      out.push_back(static_cast<char>(unit - kEscapeBase));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

std::u16string FromNative(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t code_point = 0;
    const std::size_t length = DecodeOne(bytes, pos, code_point);
    if (length == 0) {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[pos])));
      ++pos;
    } else {
      AppendUtf16(out, code_point);
      pos += length;
    }
  }
  return out;
}

std::string ToNative(std::u16string_view text) { return Encode(text, true); }

std::u16string FromUtf8(std::string_view utf8) { return FromNative(utf8); }

std::string ToUtf8(std::u16string_view text) { return Encode(text, false); }

#ifndef _WIN32
std::string ToLogEncoding(std::u16string_view text) { return ToNative(text); }
#endif

}  // namespace morwick::platform
