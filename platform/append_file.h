// The writer behind a day log file: appends bytes to one file, each Write a
// single write to the operating system, so that lines from two processes
// appending to the same file never tear into each other.
// Not thread-safe; the log object's lock serialises its use.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morwick::platform {

class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Opens `path` for appending at its end, creating it empty when missing.
  // Returns false (and holds nothing open) on failure.
  virtual bool Open(const std::u16string& path) = 0;
  // Appends `bytes` in one write; false when not all of them were written.
  virtual bool Write(std::string_view bytes) = 0;
  // Releases the file; a failure of the close is ignored.
  virtual void Close() = 0;
};

// The operating system's writer.
std::unique_ptr<AppendFile> NewAppendFile();

}  // namespace morwick::platform
