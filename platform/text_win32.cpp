// The log encoding on Windows: the system's ANSI code page.
#include <windows.h>

#include "platform/text.h"
#include "platform/text_units.h"

namespace morwick::platform {
namespace {

// A character the code page lacks is written as "?", never as a best-fit
// look-alike ("e" for "é" in code page 949, "a" for "ā" in 1252): a
// look-alike spells another file's name, which an undo reading the record
// back would then rename, while no Windows name holds "?". UTF-8 as the
// ANSI code page (a Windows option) lacks only lone surrogates and takes
// neither the flag nor a default character of the caller's.
int PutWithoutLookAlikes(const wchar_t* wide, int length, char* out, int room) {
  if (GetACP() == CP_UTF8) {
    return WideCharToMultiByte(CP_UTF8, 0, wide, length, out, room, nullptr, nullptr);
  }
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, out, room, "?", nullptr);
}

}  // namespace

// Every ANSI code page gives ASCII as itself and converts each character on
// its own, so the ASCII a text starts with (all of it, for nearly every
// piece of a record) is narrowed without a call, and only the rest is
// converted; the bytes are those of converting the whole.
std::size_t PutLogEncoding(std::u16string_view text, char* out) {
  char* put = out;
  const std::size_t ascii = CopyAsciiRun(text, 0, put);
  if (ascii == text.size()) return ascii;
  const std::u16string_view rest = text.substr(ascii);
  const auto* wide = reinterpret_cast<const wchar_t*>(rest.data());
  const int length = static_cast<int>(rest.size());
  const int room = static_cast<int>(rest.size() * kMaxEncodedBytesPerUnit);
  const int size = PutWithoutLookAlikes(wide, length, put, room);
  return size > 0 ? ascii + static_cast<std::size_t>(size) : 0;
}

// Every ANSI code page gives ASCII as itself, so only the rest is looked
// up, without best fit as PutLogEncoding writes it: a character the code
// page lacks counts as the default character. UTF-8 as the ANSI code page
// lacks only lone surrogates.
bool LogEncodingHolds(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] < 0x80) ++i;
  if (i == text.size()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data() + i);
  const int length = static_cast<int>(text.size() - i);
  if (GetACP() == CP_UTF8) {
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr,
                               nullptr) > 0;
  }
  BOOL used_default = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                       nullptr, &used_default);
  return size > 0 && !used_default;
}

std::string ToLogEncoding(std::u16string_view text) {
  std::string bytes(text.size() * kMaxEncodedBytesPerUnit, '\0');
  bytes.resize(PutLogEncoding(text, bytes.data()));
  return bytes;
}

// Flags 0: MB_ERR_INVALID_CHARS would fail the whole text for one byte the
// code page has no character for; without it that byte alone becomes U+FFFD
// (or the code page's own stand-in), and the rest of the line reads right.
std::u16string FromLogEncoding(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::u16string text(static_cast<std::size_t>(size), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                      size);
  return text;
}

}  // namespace morwick::platform
