#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {

std::u16string ExecutablePath() {
  // A result that fills the buffer may have been cut: grow and ask again.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return u"";
    if (length < size) return FromWide(buffer.data(), length);
  }
  return u"";
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool FillClosedStandardDescriptors() { return true; }

bool RunsAsRoot() { return false; }

void ShareHeapsAmongThreads(int) {}

std::optional<std::u16string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return FromWide(value.data(), length);
}

std::u16string UserDatabaseHome() { return u""; }

}  // namespace morwick::platform
