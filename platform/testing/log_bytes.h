// Test helper: the bytes a log file holds for a text the test writes in
// UTF-8. On POSIX the logs are UTF-8, so the text is its own answer. On
// Windows they are in the system's ANSI code page: the bytes come from the
// table below, written out by hand for code pages 1252 and 949, never from
// the conversion under test. ASCII is the same byte in all of them; every
// other run of text must start with one of the table's texts (the longest
// one that fits is taken), and one that is missing, or a code page without
// a column, fails the test.
//
// Code page 1252 holds no Hangul: WideCharToMultiByte gives its default
// character "?" for each UTF-16 unit it cannot map, so a character outside
// the basic plane (two units) gives "??". Header-only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/testing/win32_calls.h"
#endif

namespace morwick::testing {

struct LogBytesRow {
  std::string_view utf8;
  std::string_view cp1252;
  std::string_view cp949;
};

inline constexpr LogBytesRow kLogBytesTable[] = {
    {"건", "?", "\xB0\xC7"},
    {"가", "?", "\xB0\xA1"},
    {"보", "?", "\xBA\xB8"},
    {"처리", "??", "\xC3\xB3\xB8\xAE"},
    {"가득", "??", "\xB0\xA1\xB5\xE6"},
    {"보고서", "???", "\xBA\xB8\xB0\xED\xBC\xAD"},
    {"보기가", "???", "\xBA\xB8\xB1\xE2\xB0\xA1"},
    {"처리결과", "????", "\xC3\xB3\xB8\xAE\xB0\xE1\xB0\xFA"},
    {"변형처리", "????", "\xBA\xAF\xC7\xFC\xC3\xB3\xB8\xAE"},
    {"복원처리", "????", "\xBA\xB9\xBF\xF8\xC3\xB3\xB8\xAE"},
    {"작업시작", "????", "\xC0\xDB\xBE\xF7\xBD\xC3\xC0\xDB"},
    {"작업중지", "????", "\xC0\xDB\xBE\xF7\xC1\xDF\xC1\xF6"},
    {"찼습니다", "????", "\xC3\xA1\xBD\xC0\xB4\xCF\xB4\xD9"},
    {"처리중에러", "?????", "\xC3\xB3\xB8\xAE\xC1\xDF\xBF\xA1\xB7\xAF"},
    {"가나다라마바사아자차카타파하거너더러머버", "????????????????????",
     "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6\xB9\xD9\xBB\xE7\xBE\xC6\xC0\xDA\xC2\xF7"
     "\xC4\xAB\xC5\xB8\xC6\xC4\xC7\xCF\xB0\xC5\xB3\xCA\xB4\xF5\xB7\xAF\xB8\xD3\xB9\xF6"},
    // Code page 949 has no "é", and neither has "ā": each is "?", never the
    // look-alike "e" or "a" that a best-fit conversion writes.
    {"\u00E9", "\xE9", "?"},
    {"\u0101", "?", "?"},
    // Neither code page has U+1F600; it is two UTF-16 units.
    {"\U0001F600", "??", "??"},
    // U+FFFD, which the POSIX log writes for a lone surrogate: Windows
    // writes "?" for the lone surrogate itself.
    {"\xEF\xBF\xBD", "?", "?"},
};

// `utf8` as the log files hold it (see above).
inline std::string LogBytes(std::string_view utf8) {
#ifndef _WIN32
  return std::string(utf8);
#else
  const unsigned code_page = GetACP();
  if (code_page != 1252 && code_page != 949) {
    ADD_FAILURE() << "no expected log bytes for ANSI code page " << code_page;
    return std::string(utf8);
  }
  std::string bytes;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      bytes += utf8[pos++];
      continue;
    }
    const LogBytesRow* found = nullptr;
    for (const LogBytesRow& row : kLogBytesTable) {
      if (utf8.substr(pos).starts_with(row.utf8) &&
          (found == nullptr || row.utf8.size() > found->utf8.size())) {
        found = &row;
      }
    }
    if (found == nullptr) {
      ADD_FAILURE() << "no log bytes in the table for the text at \"" << utf8.substr(pos) << "\"";
      return std::string(utf8);
    }
    bytes += code_page == 949 ? found->cp949 : found->cp1252;
    pos += found->utf8.size();
  }
  return bytes;
#endif
}

}  // namespace morwick::testing
