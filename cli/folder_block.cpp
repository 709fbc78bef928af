#include "cli/folder_block.h"

#include "platform/path.h"
#include "platform/text.h"

namespace morwick::cli {

void FolderBlock::Add(std::u16string_view line) {
  // The path ends at a delimiter, so no character is split between it and
  // the rest, and the rest's bytes follow the path's as the whole line's do.
  const bool after_path = !path_.empty() && line.starts_with(path_);
  if (lengths_.empty() && !line.empty() && line.back() == platform::kPathDelimiter) {
    path_.assign(line);
  }
  const std::u16string_view kept = after_path ? line.substr(path_.size()) : line;
  const std::size_t start = bytes_.size();
  bytes_.resize(start + kept.size() * platform::kMaxEncodedBytesPerUnit);
  const std::size_t length = platform::PutNative(kept, bytes_.data() + start);
  bytes_.resize(start + length);
  // A line is at most a long path and a message: far below 2 GB.
  lengths_.push_back(static_cast<std::uint32_t>(length) | (after_path ? kAfterPath : 0));
}

void FolderBlock::AppendTo(std::string& out) const {
  // The path's bytes are the first line's.
  const std::string_view path_bytes(bytes_.data(),
                                    path_.empty() ? 0 : lengths_.front() & ~kAfterPath);
  std::size_t at = 0;
  for (const std::uint32_t entry : lengths_) {
    const std::size_t length = entry & ~kAfterPath;
    if ((entry & kAfterPath) != 0) out.append(path_bytes);
    out.append(bytes_, at, length);
    out.push_back('\n');
    at += length;
  }
}

void FolderBlock::Clear() {
  path_.clear();
  bytes_.clear();
  lengths_.clear();
}

}  // namespace morwick::cli
