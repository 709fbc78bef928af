// The bytes of one log record as TLogFile builds it: a buffer that only
// grows and holds the record in its first size() bytes, so that appending
// never first fills the room it is about to overwrite (as growing a
// std::string would) and a record costs no allocation once the buffer has
// grown to a record's length. Not thread-safe; TLogFile uses it under its
// lock.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace morwick {

class RecordBuffer {
 public:
  void clear() { length_ = 0; }
  std::size_t size() const { return length_; }
  std::string_view view() const { return std::string_view(storage_.data(), length_); }

  // Room for `count` more bytes after the record; Commit then says how many
  // of them were written.
  char* Room(std::size_t count) {
    if (storage_.size() - length_ < count) {
      storage_.resize(std::max(storage_.size() * 2, length_ + count));
    }
    return storage_.data() + length_;
  }
  void Commit(std::size_t count) { length_ += count; }

  void Append(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    length_ += bytes.size();
  }
  void Append(char byte) {
    *Room(1) = byte;
    ++length_;
  }
  void AppendRepeated(std::size_t count, char byte) {
    std::memset(Room(count), byte, count);
    length_ += count;
  }

 private:
  std::string storage_;  // only grows; bytes after length_ are not the record's
  std::size_t length_ = 0;
};

}  // namespace morwick
