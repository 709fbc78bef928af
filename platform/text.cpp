// UTF-8 <-> UTF-16 with byte escapes.
//
// The decoder accepts exactly the well-formed UTF-8 of the Unicode standard
// (no overlong forms, no encoded surrogates, nothing above U+10FFFF). Every
// byte that does not start a well-formed sequence becomes U+DC00 + byte
// (U+DC80..U+DCFF, since ASCII bytes are always well formed) and decoding
// resumes at the next byte. Encoded surrogates are never well formed, so an
// escape can only come from a byte, and the encoder turns it back into that
// byte: any byte string survives FromNative then ToNative unchanged.
//
// Both directions run on every name listed, every path moved and every log
// record, so they size their output once (from the most one input unit can
// give), write through a pointer and cut the output to its length at the
// end; runs of ASCII, which is what names and records mostly are, go
// through a loop of their own.
#include "platform/text.h"

#include <cstdint>
#include <cstring>

namespace morwick::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;
// The most bytes one UTF-16 code unit encodes to (a BMP character above
// U+07FF, or U+FFFD for a lone surrogate; a pair gives four for two).
constexpr std::size_t kMaxBytesPerUnit = 3;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed multi-byte sequence at `pos` and its code point,
// or 0 when the byte there does not start one. `lead` is at least 0x80.
std::size_t DecodeMultiByte(std::string_view bytes, std::size_t pos, char32_t& code_point) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  const unsigned char lead = at(0);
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

char16_t* PutUtf16(char16_t* out, char32_t code_point) {
  if (code_point < 0x10000) {
    *out++ = static_cast<char16_t>(code_point);
  } else {
    code_point -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
  return out;
}

char* PutUtf8(char* out, char32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// One unit that is not ASCII (or a pair starting at `i`); returns the next
// position to read.
std::size_t EncodeNonAscii(std::u16string_view text, std::size_t i, bool restore_escapes,
                           char*& out) {
  const char16_t unit = text[i];
  if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    const char32_t high = unit - 0xD800, low = text[i + 1] - 0xDC00;
    out = PutUtf8(out, 0x10000 + ((high << 10) | low));
    return i + 2;
  }
  if (restore_escapes && IsByteEscape(unit)) {
    *out++ = static_cast<char>(unit - kEscapeBase);
  } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
    out = PutUtf8(out, kReplacement);
  } else {
    out = PutUtf8(out, unit);
  }
  return i + 1;
}

constexpr std::size_t kAsciiBlock = 16;

// Whether a block holds anything but ASCII, tested a 64-bit word at a time.
bool HasNonAsciiUnit(const char16_t (&units)[kAsciiBlock]) {
  std::uint64_t words[sizeof units / sizeof(std::uint64_t)];
  std::memcpy(words, units, sizeof units);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  return (any & 0xFF80FF80FF80FF80u) != 0;
}

bool HasNonAsciiByte(const unsigned char (&bytes)[kAsciiBlock]) {
  std::uint64_t words[sizeof bytes / sizeof(std::uint64_t)];
  std::memcpy(words, bytes, sizeof bytes);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  return (any & 0x8080808080808080u) != 0;
}

// Copies the ASCII units from `i` on, narrowed, and returns the position of
// the first other unit (or the end). Whole blocks are tested and copied
// through local arrays (which alias nothing) with fixed-length loops, which
// the compiler turns into a few vector operations.
std::size_t CopyAsciiRun(std::u16string_view text, std::size_t i, char*& out) {
  const std::size_t size = text.size();
  while (size - i >= kAsciiBlock) {
    char16_t units[kAsciiBlock];
    std::memcpy(units, text.data() + i, sizeof units);
    if (HasNonAsciiUnit(units)) break;
    char narrow[kAsciiBlock];
    for (std::size_t k = 0; k < kAsciiBlock; ++k) narrow[k] = static_cast<char>(units[k]);
    std::memcpy(out, narrow, sizeof narrow);
    out += kAsciiBlock;
    i += kAsciiBlock;
  }
  while (i < size && text[i] < 0x80) *out++ = static_cast<char>(text[i++]);
  return i;
}

// Shared encoder, replacing the content of `bytes`; `restore_escapes`
// decides whether U+DC80..U+DCFF give back their byte or count as the lone
// surrogates they are.
void EncodeInto(std::u16string_view text, bool restore_escapes, std::string& bytes) {
  bytes.resize(text.size() * kMaxBytesPerUnit);
  char* const begin = bytes.data();
  char* out = begin;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    i = CopyAsciiRun(text, i, out);
    if (i < size) i = EncodeNonAscii(text, i, restore_escapes, out);
  }
  bytes.resize(static_cast<std::size_t>(out - begin));
}

std::string Encode(std::u16string_view text, bool restore_escapes) {
  std::string bytes;
  EncodeInto(text, restore_escapes, bytes);
  return bytes;
}

// The decoder's counterpart of CopyAsciiRun.
std::size_t WidenAsciiRun(std::string_view bytes, std::size_t pos, char16_t*& out) {
  const std::size_t size = bytes.size();
  while (size - pos >= kAsciiBlock) {
    unsigned char narrow[kAsciiBlock];
    std::memcpy(narrow, bytes.data() + pos, sizeof narrow);
    if (HasNonAsciiByte(narrow)) break;
    char16_t units[kAsciiBlock];
    for (std::size_t k = 0; k < kAsciiBlock; ++k) units[k] = narrow[k];
    std::memcpy(out, units, sizeof units);
    out += kAsciiBlock;
    pos += kAsciiBlock;
  }
  while (pos < size && static_cast<unsigned char>(bytes[pos]) < 0x80) {
    *out++ = static_cast<char16_t>(bytes[pos++]);
  }
  return pos;
}

}  // namespace

// Every byte gives at most one code unit (a four-byte sequence gives two), so
// the input's length bounds the output.
std::u16string FromNative(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  char16_t* const begin = text.data();
  char16_t* out = begin;
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  while (pos < size) {
    pos = WidenAsciiRun(bytes, pos, out);
    if (pos == size) break;
    char32_t code_point = 0;
    const std::size_t length = DecodeMultiByte(bytes, pos, code_point);
    if (length == 0) {
      *out++ = static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[pos]));
      ++pos;
    } else {
      out = PutUtf16(out, code_point);
      pos += length;
    }
  }
  text.resize(static_cast<std::size_t>(out - begin));
  return text;
}

std::string ToNative(std::u16string_view text) { return Encode(text, true); }

void ToNative(std::u16string_view text, std::string& bytes) { EncodeInto(text, true, bytes); }

std::u16string FromUtf8(std::string_view utf8) { return FromNative(utf8); }

std::string ToUtf8(std::u16string_view text) { return Encode(text, false); }

#ifndef _WIN32
std::string ToLogEncoding(std::u16string_view text) { return ToNative(text); }

void ToLogEncoding(std::u16string_view text, std::string& bytes) { ToNative(text, bytes); }
#endif

}  // namespace morwick::platform
