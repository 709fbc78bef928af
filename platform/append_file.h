// The writer behind a day log file: appends bytes to one file, each Write a
// single write to the operating system, so that lines from two processes
// appending to the same file never tear into each other.
//
// A Write is whole or nothing: bytes the system took only in part are cut
// off again, so the file never keeps a piece of a record. Only a regular
// file is written: Open refuses a symbolic link at the path (it is not
// followed), a folder, a FIFO, a device, and (Windows) any reparse point,
// without waiting on any of them.
// Not thread-safe; the log object's lock serialises its use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_enum.h"

namespace morwick::platform {

class AppendFile {
 public:
  // How often (in writes) the POSIX writer asks whether its file still has
  // a name: each asking costs a system call, as much as the write itself,
  // but for a file Linux watches for it (then a load).
  static constexpr int kDeletedFileCheckInterval = 16;

  virtual ~AppendFile() = default;
  // Opens `path` for appending at its end, creating it empty when missing.
  // Returns false (and holds nothing open) on failure, and for anything at
  // `path` that is not a regular file.
  virtual bool Open(const std::u16string& path) = 0;
  // Appends `bytes` in one write. True when all of them are in the file;
  // false when the file is not open, when the system took none or only a
  // part of them (the part is cut off again, unless someone else has
  // appended after it meanwhile), and (POSIX) when the file is found to have
  // no name left: it was deleted under the writer, so nobody can read the
  // bytes. That is looked at on the first write after Open and on every
  // kDeletedFileCheckInterval-th write after it, so that a deletion is told
  // within that many writes. The writer stays open after a false result.
  virtual bool Write(std::string_view bytes) = 0;
  // Releases the file; a failure of the close is ignored.
  virtual void Close() = 0;
  // After a successful Open: whether the file held something when it was
  // opened and its last byte was not a line feed, so that the next line
  // would begin inside the last one. False when nothing is open, and (POSIX)
  // when the file may be written but not read.
  virtual bool EndsMidLine() const = 0;
  // The identity of the open file (device and inode on POSIX, volume serial
  // and file index on Windows), taken when it was opened; nothing when no
  // file is open. FolderId serves for files as well.
  virtual std::optional<FolderId> Id() const = 0;
};

// The operating system's writer.
std::unique_ptr<AppendFile> NewAppendFile();

}  // namespace morwick::platform
