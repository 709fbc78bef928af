// Test helper: the few Win32 calls the fixtures make (the ANSI code page,
// file attributes), declared here as <windows.h> declares them. That header
// is not included: its macros (CreateFile, DeleteFile, min, max, ...) would
// rename members of the core and break the standard library's names in
// every test that includes a fixture. Header-only; Windows only.
#pragma once

#ifdef _WIN32

#include <filesystem>

extern "C" {
__declspec(dllimport) unsigned int __stdcall GetACP(void);
__declspec(dllimport) unsigned long __stdcall GetFileAttributesW(const wchar_t* lpFileName);
__declspec(dllimport) int __stdcall SetFileAttributesW(const wchar_t* lpFileName,
                                                       unsigned long dwFileAttributes);
}

namespace morwick::testing::win32 {

inline constexpr unsigned long kHidden = 0x2;           // FILE_ATTRIBUTE_HIDDEN
inline constexpr unsigned long kSystem = 0x4;           // FILE_ATTRIBUTE_SYSTEM
inline constexpr unsigned long kNormal = 0x80;          // FILE_ATTRIBUTE_NORMAL
inline constexpr unsigned long kInvalid = 0xFFFFFFFFu;  // INVALID_FILE_ATTRIBUTES

// The attribute bits of `path`, kInvalid when it cannot be read.
inline unsigned long Attributes(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str());
}

// Gives `path` exactly the attribute bits `bits` (the directory bit of a
// folder stays whatever is asked); false when the system refused.
inline bool SetAttributes(const std::filesystem::path& path, unsigned long bits) {
  return SetFileAttributesW(path.c_str(), bits == 0 ? kNormal : bits) != 0;
}

}  // namespace morwick::testing::win32

#endif  // _WIN32
