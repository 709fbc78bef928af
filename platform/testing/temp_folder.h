// Test helper: a fresh folder under the system's temporary folder, removed
// with everything in it when the object goes. Names are bytes (std::string),
// so tests can build entries that are not valid UTF-8. Uses std::filesystem
// directly, independent of the platform layer under test.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace morwick::testing {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = std::filesystem::temp_directory_path() /
            ("morwick-test-" + std::to_string(getpid()) + "-" + std::to_string(stamp) + "-" +
             std::to_string(counter++));
    std::filesystem::create_directories(root_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Full byte path of `relative` inside the folder.
  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? root_.native() : (root_ / relative).native();
  }

  void WriteFile(const std::string& relative, const std::string& content = "") const {
    std::ofstream out(root_ / relative, std::ios::binary);
    out << content;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
  }
  void MakeLink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, root_ / relative);
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(root_ / relative, ignored));
  }
  // The byte names directly in `relative`, as the system lists them.
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / relative)) {
      names.push_back(entry.path().filename().native());
    }
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace morwick::testing
