// Test support: a real temporary folder tree, unique per test, removed when
// the object goes. Paths are handed out both as std::filesystem paths and as
// the core's UTF-16 text.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace morwick::testing {

namespace fs = std::filesystem;

class TempTree {
 public:
  explicit TempTree(const std::string& label) {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() / ("morwick_" + label + "_" + std::to_string(::getpid()) +
                                         "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  fs::path Path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ / fs::path(relative);
  }
  // The path as the core's text (file names here are UTF-8).
  std::u16string Text(const std::string& relative) const {
    return platform::FromNative(Path(relative).native());
  }

  fs::path MakeFolder(const std::string& relative) const {
    fs::create_directories(Path(relative));
    return Path(relative);
  }
  fs::path MakeFile(const std::string& relative, const std::string& content) const {
    fs::create_directories(Path(relative).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << content;
    return Path(relative);
  }
  // A symbolic link at `relative` whose stored target text is `target`.
  void MakeLink(const std::string& relative, const std::string& target) const {
    fs::create_directory_symlink(fs::path(target), Path(relative));
  }

 private:
  fs::path root_;
};

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morwick::testing
