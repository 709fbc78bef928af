// Test helper: a fresh folder under the system's temporary folder, unique to
// the test, removed with everything in it when the object goes. Every layer's
// tests use it, so it is header-only and needs only the standard library,
// GoogleTest and platform::FromNative (for Text()).
//
// Names are bytes (std::string), so tests can build entries that are not
// valid UTF-8 on POSIX; on Windows they are UTF-8, and Bytes/FromBytes
// convert them to and from the system's UTF-16 paths. Everything but Text()
// uses std::filesystem directly,
// independent of the platform layer under test. A fixture that cannot be
// made (a file that will not write) is a test failure, reported where it
// happens. Not thread-safe; one object per test.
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
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Full byte path of `relative` inside the folder; the root itself for "".
  std::string Path(const std::string& relative = "") const {
    return Bytes(relative.empty() ? root_ : root_ / FromBytes(relative));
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
    std::filesystem::create_directories((root_ / FromBytes(relative)).parent_path());
    WriteBytes(root_ / FromBytes(relative), content);
  }
  std::string ReadFile(const std::string& relative) const {
    return ReadBytes(root_ / FromBytes(relative));
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(root_ / FromBytes(relative));
  }
  // A symbolic link at `relative` whose stored target text is `target`.
  void MakeLink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(FromBytes(target), root_ / FromBytes(relative));
  }
  // True for any entry, a dangling link included.
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(
        std::filesystem::symlink_status(root_ / FromBytes(relative), ignored));
  }
  // The byte names directly in `relative`, as the system lists them.
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / FromBytes(relative))) {
      names.push_back(Bytes(entry.path().filename()));
    }
    return names;
  }
  // Every file and folder below `relative`, hidden ones included, as paths
  // relative to it; folders (and links to folders) end in "/". Empty when
  // `relative` does not exist.
  std::set<std::string> Snapshot(const std::string& relative) const {
    std::set<std::string> names;
    const std::filesystem::path top = root_ / FromBytes(relative);
    if (!std::filesystem::exists(top)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      std::string name = GenericBytes(std::filesystem::relative(entry.path(), top));
      if (entry.is_directory()) name += "/";
      names.insert(name);
    }
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace morwick::testing
