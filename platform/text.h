// Conversion between the core's UTF-16 text and the bytes the operating
// system and the log files use.
//
// POSIX: names on disk are bytes, usually UTF-8. FromNative decodes UTF-8 and
// maps every byte that is not part of a valid UTF-8 sequence to the lone
// surrogate U+DC80 + byte; ToNative maps such a surrogate back to its byte, so
// FromNative/ToNative round-trip any byte string exactly. Win32: the native
// form of a path is UTF-16 itself; these functions serve the log encoding.
// All functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace morwick::platform {

// File-system bytes (POSIX) -> UTF-16. Never fails.
std::u16string FromNative(std::string_view bytes);
// The same into `text`, replacing its content and reusing its storage.
void FromNative(std::string_view bytes, std::u16string& text);
// UTF-16 -> file-system bytes (POSIX). Lone surrogates U+DC80..U+DCFF become
// the byte they stand for; any other lone surrogate becomes U+FFFD's UTF-8.
std::string ToNative(std::u16string_view text);

// The most bytes one UTF-16 code unit gives in ToNative and ToLogEncoding
// (a surrogate pair gives four for its two units).
inline constexpr std::size_t kMaxEncodedBytesPerUnit = 3;
// ToNative written to `out`, which has room for kMaxEncodedBytesPerUnit
// bytes per code unit of `text`; returns the number of bytes written. For
// callers that keep a buffer of their own and encode text after text.
std::size_t PutNative(std::u16string_view text, char* out);

// UTF-16 -> the narrow encoding of the log files: UTF-8 with escaped bytes
// restored on POSIX, the system's ANSI code page on Windows.
std::string ToLogEncoding(std::u16string_view text);
// The same written to `out`, as PutNative writes. The log encodings convert
// each character on its own, so texts written one after the other give the
// bytes of their concatenation, unless a surrogate pair is split between two
// of them.
std::size_t PutLogEncoding(std::u16string_view text, char* out);

// Whether the log encoding holds `text` exactly: ToLogEncoding gives every
// character as itself, nothing replaced or approximated. POSIX: true unless
// `text` holds a lone surrogate that is no byte escape (written as U+FFFD),
// so always for what FromNative gives. Windows: whether the ANSI code page
// has every character, without a default character or a best-fit stand-in
// (such as "a" for "ā").
bool LogEncodingHolds(std::u16string_view text);
// The log encoding's bytes -> UTF-16, for reading a log back: the inverse of
// ToLogEncoding for every text LogEncodingHolds. POSIX: FromNative, so a
// name that is not UTF-8 comes back byte for byte. Windows: the ANSI code
// page; a byte it has no character for becomes the conversion's stand-in.
// Never fails.
std::u16string FromLogEncoding(std::string_view bytes);

// Plain UTF-8 <-> UTF-16 for messages and literals (no byte escapes needed
// by callers, but FromUtf8 uses the same decoder as FromNative).
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

}  // namespace morwick::platform
