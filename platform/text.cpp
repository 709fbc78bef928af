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
//
// The log encoding is each system's own: text_posix.cpp, text_win32.cpp.
#include "platform/text.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/text_units.h"

namespace morwick::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;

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

// N (8 or 16) units at `from`, narrowed into `out`, when all are ASCII;
// false (and nothing written) otherwise. The block goes through local
// arrays, which alias nothing, is tested a 64-bit word at a time and is
// narrowed sixteen at a time by a fixed-length loop: a few vector
// instructions.
template <std::size_t N>
bool NarrowAsciiBlock(const char16_t* from, char* out) {
  static_assert(N <= kAsciiBlock && N % 4 == 0);
  char16_t units[kAsciiBlock] = {};
  std::memcpy(units, from, N * sizeof(char16_t));
  std::uint64_t words[N / 4];
  std::memcpy(words, units, sizeof words);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  if ((any & 0xFF80FF80FF80FF80u) != 0) return false;
  char narrow[kAsciiBlock];
  for (std::size_t k = 0; k < kAsciiBlock; ++k) narrow[k] = static_cast<char>(units[k]);
  std::memcpy(out, narrow, N);
  return true;
}

// The decoder's counterpart: N bytes widened into `out` when all are ASCII.
template <std::size_t N>
bool WidenAsciiBlock(const char* from, char16_t* out) {
  static_assert(N <= kAsciiBlock && N % 8 == 0);
  unsigned char narrow[kAsciiBlock] = {};
  std::memcpy(narrow, from, N);
  std::uint64_t words[N / 8];
  std::memcpy(words, narrow, sizeof words);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  if ((any & 0x8080808080808080u) != 0) return false;
  char16_t units[kAsciiBlock];
  for (std::size_t k = 0; k < kAsciiBlock; ++k) units[k] = narrow[k];
  std::memcpy(out, units, N * sizeof(char16_t));
  return true;
}

template <std::size_t N, typename In, typename Out>
bool CopyAsciiBlock(const In* from, Out* out) {
  if constexpr (sizeof(In) > sizeof(Out)) {
    return NarrowAsciiBlock<N>(from, out);
  } else {
    return WidenAsciiBlock<N>(from, out);
  }
}

// Copies the units of an ASCII run from `i` on (ASCII gives one output
// element per input element, either way) and returns the position of the
// first other unit, or the end. Blocks of sixteen (or, in an input under
// sixteen, one of eight); the last few then go with the input's last block,
// which starts at or before `i`: when that block is all ASCII, the elements
// it shares with what is done are the ones just before `out` and are written
// again unchanged. Whatever is left (a run that ends before the input does,
// an input under eight), one at a time.
template <typename In, typename Out>
std::size_t CopyAsciiRunOf(std::basic_string_view<In> input, std::size_t i, Out*& out) {
  constexpr std::size_t kHalfBlock = kAsciiBlock / 2;
  const std::size_t size = input.size();
  const In* data = input.data();
  while (size - i >= kAsciiBlock && CopyAsciiBlock<kAsciiBlock>(data + i, out)) {
    out += kAsciiBlock;
    i += kAsciiBlock;
  }
  if (size < kAsciiBlock && size - i >= kHalfBlock && CopyAsciiBlock<kHalfBlock>(data + i, out)) {
    out += kHalfBlock;
    i += kHalfBlock;
  }
  // The last block, when it starts at or before `i`.
  bool copied = false;
  if (i < size && size >= kAsciiBlock && size - i < kAsciiBlock) {
    const std::size_t start = size - kAsciiBlock;
    copied = CopyAsciiBlock<kAsciiBlock>(data + start, out - (i - start));
  } else if (i < size && size >= kHalfBlock && size - i < kHalfBlock) {
    const std::size_t start = size - kHalfBlock;
    copied = CopyAsciiBlock<kHalfBlock>(data + start, out - (i - start));
  }
  if (copied) {
    out += size - i;
    return size;
  }
  while (i < size && static_cast<std::make_unsigned_t<In>>(data[i]) < 0x80) {
    *out++ = static_cast<Out>(data[i++]);
  }
  return i;
}

std::size_t WidenAsciiRun(std::string_view bytes, std::size_t pos, char16_t*& out) {
  return CopyAsciiRunOf(bytes, pos, out);
}

// Shared encoder, writing to `out` (room for kMaxEncodedBytesPerUnit bytes per
// unit) and returning the end of what it wrote; `restore_escapes` decides
// whether U+DC80..U+DCFF give back their byte or count as the lone
// surrogates they are.
char* EncodeTo(std::u16string_view text, bool restore_escapes, char* out) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    i = CopyAsciiRun(text, i, out);
    if (i < size) i = EncodeNonAscii(text, i, restore_escapes, out);
  }
  return out;
}

std::string Encode(std::u16string_view text, bool restore_escapes) {
  std::string bytes(text.size() * kMaxEncodedBytesPerUnit, '\0');
  char* const begin = bytes.data();
  bytes.resize(static_cast<std::size_t>(EncodeTo(text, restore_escapes, begin) - begin));
  return bytes;
}

}  // namespace

std::size_t CopyAsciiRun(std::u16string_view text, std::size_t i, char*& out) {
  return CopyAsciiRunOf(text, i, out);
}

// Every byte gives at most one code unit (a four-byte sequence gives two), so
// the input's length bounds the output.
void FromNative(std::string_view bytes, std::u16string& text) {
  text.resize(bytes.size());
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
}

std::u16string FromNative(std::string_view bytes) {
  std::u16string text;
  FromNative(bytes, text);
  return text;
}

std::string ToNative(std::u16string_view text) { return Encode(text, true); }

std::size_t PutNative(std::u16string_view text, char* out) {
  return static_cast<std::size_t>(EncodeTo(text, true, out) - out);
}

std::u16string FromUtf8(std::string_view utf8) { return FromNative(utf8); }

std::string ToUtf8(std::u16string_view text) { return Encode(text, false); }

}  // namespace morwick::platform
