// Test helper: a fresh folder under the system's temporary folder, unique to
// the test, removed with everything in it when the object goes. Every layer's
// tests use it, so it is header-only and needs only the standard library,
// GoogleTest and platform::FromNative (for Text()).
//
// Names are bytes (std::string), so tests can build entries that are not
// valid UTF-8 on POSIX; on Windows they are UTF-8, and Bytes/FromBytes
// convert them to and from the system's UTF-16 paths. A "/" in a relative
// path stands for the platform's delimiter: Path() and Text() give "\" on
// Windows. Everything but Text() uses std::filesystem directly (and, for
// the hidden attribute, Win32 itself), independent of the platform layer
// under test. On Windows the folder's own file calls take the
// extended-length form of each path, so that a name Windows' path parsing
// would cut (a trailing dot or blank) is made and read as written. A
// fixture that cannot be made (a file that will not write) is a test
// failure, reported where it happens. Not thread-safe; one object per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"
#ifdef _WIN32
#include "platform/testing/win32_calls.h"
#endif

namespace morwick::testing {

// A path's name bytes: the native bytes on POSIX, UTF-8 on Windows.
inline std::string Bytes(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

// Bytes with "/" between the parts on every system.
inline std::string GenericBytes(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.generic_u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

// The path that Bytes gives `bytes` for.
inline std::filesystem::path FromBytes(const std::string& bytes) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
#else
  return std::filesystem::path(bytes);
#endif
}

// The path of the core's UTF-16 text `text` (a name or a full path): its
// byte form on POSIX, the very UTF-16 units on Windows.
inline std::filesystem::path FromText(const std::u16string& text) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
#else
  return std::filesystem::path(platform::ToNative(text));
#endif
}

// The core's text of a path written with "/" (as the tests spell paths of
// a log's records, which need not exist), with the platform's delimiter.
inline std::u16string WithPlatformDelimiters(std::u16string generic) {
#ifdef _WIN32
  for (char16_t& unit : generic) {
    if (unit == u'/') unit = u'\\';
  }
#endif
  return generic;
}

// Whether the system counts the entry at `path` as hidden: a name that
// begins with "." on POSIX, the hidden attribute on Windows (whatever the
// name).
inline bool IsHidden(const std::filesystem::path& path) {
#ifdef _WIN32
  const unsigned long attributes = win32::Attributes(path);
  return attributes != win32::kInvalid && (attributes & win32::kHidden) != 0;
#else
  const std::string name = path.filename().native();
  return !name.empty() && name.front() == '.';
#endif
}

// The whole content of `file`; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the content of `file` with `bytes`; a failure fails the test.
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) ADD_FAILURE() << "could not write " << file;
}

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // create_directory says false for a name that is taken (a leftover of an
    // earlier process with this id), so every test starts empty.
    do {
      root_ =
          base / ("morwick-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(root_));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Full(""), ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Full byte path of `relative` inside the folder; the root itself for "".
  std::string Path(const std::string& relative = "") const {
    std::filesystem::path path = relative.empty() ? root_ : root_ / FromBytes(relative);
    return Bytes(path.make_preferred());
  }
  // The same path as the core's UTF-16 text.
  std::u16string Text(const std::string& relative = "") const {
#ifdef _WIN32
    return platform::FromUtf8(Path(relative));
#else
    return platform::FromNative(Path(relative));
#endif
  }

  // Writes a file, making the folders it needs.
  void WriteFile(const std::string& relative, const std::string& content = "") const {
    std::filesystem::create_directories(Full(relative).parent_path());
    WriteBytes(Full(relative), content);
  }
  std::string ReadFile(const std::string& relative) const { return ReadBytes(Full(relative)); }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Full(relative));
  }
  // A symbolic link at `relative` whose stored target text is `target`.
  // POSIX only: MinGW's std::filesystem makes no links (it throws).
  void MakeLink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(FromBytes(target), Full(relative));
  }
  // Makes the entry at `relative` hidden in the system's own way: on Windows
  // it gets the hidden attribute; on POSIX its name must already begin with
  // "." (which is what hides it there), and any other name fails the test.
  // A fixture that is hidden on every system names the entry with a leading
  // dot and calls this.
  void Hide(const std::string& relative) const {
#ifdef _WIN32
    const unsigned long attributes = win32::Attributes(Full(relative));
    if (attributes == win32::kInvalid ||
        !win32::SetAttributes(Full(relative), attributes | win32::kHidden)) {
      ADD_FAILURE() << "could not hide " << relative;
    }
#else
    if (FromBytes(relative).filename().native().rfind('.', 0) != 0) {
      ADD_FAILURE() << relative << " cannot be hidden on POSIX: its name has no leading dot";
    }
#endif
  }
  // True for any entry, a dangling link included.
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(Full(relative), ignored));
  }
  // True for a folder, or a link that leads to one.
  bool IsFolder(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::is_directory(Full(relative), ignored);
  }
  // Whether the system counts the entry as hidden (see testing::IsHidden).
  bool IsHidden(const std::string& relative) const { return testing::IsHidden(Full(relative)); }
  // The byte names directly in `relative`, as the system lists them.
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Full(relative))) {
      names.push_back(Bytes(entry.path().filename()));
    }
    return names;
  }
  // Every file and folder below `relative`, hidden ones included, as paths
  // relative to it; folders (and links to folders) end in "/". Empty when
  // `relative` does not exist.
  std::set<std::string> Snapshot(const std::string& relative) const {
    std::set<std::string> names;
    const std::filesystem::path top = Full(relative);
    if (!std::filesystem::exists(top)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
#ifdef _WIN32
      // std::filesystem::relative cannot take the extended-length form apart;
      // every entry's path begins with the top's and a delimiter.
      const std::size_t skip = top.native().size() + (top.native().ends_with(L'\\') ? 0 : 1);
      const std::filesystem::path inside = entry.path().native().substr(skip);
#else
      const std::filesystem::path inside = std::filesystem::relative(entry.path(), top);
#endif
      std::string name = GenericBytes(inside);
      if (entry.is_directory()) name += "/";
      names.insert(name);
    }
    return names;
  }

 private:
  // The path the folder's own file calls take for `relative` ("" for the
  // root): on Windows in the extended-length form.
  std::filesystem::path Full(const std::string& relative) const {
    std::filesystem::path path = relative.empty() ? root_ : root_ / FromBytes(relative);
#ifdef _WIN32
    return std::filesystem::path(L"\\\\?\\" + path.make_preferred().native());
#else
    return path;
#endif
  }

  std::filesystem::path root_;
};

}  // namespace morwick::testing
