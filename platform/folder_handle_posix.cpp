// POSIX folder handle: one descriptor per folder, names converted into
// buffers the handle keeps, so that a move costs no allocation and no path
// lookup beyond the two names.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/folder_handle.h"
#include "platform/move_by_link_posix.h"
#include "platform/native_path_posix.h"
#include "platform/text.h"

namespace morwick::platform {
namespace {

#ifdef O_PATH
constexpr int kFolderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The byte form of `name`, NUL-terminated, in `buffer` (which only grows);
// null when the name holds U+0000 and so has none (the call would act on the
// name cut at that character).
const char* NativeName(std::u16string_view name, std::string& buffer) {
  const std::size_t room = name.size() * kMaxEncodedBytesPerUnit + 1;
  if (buffer.size() < room) buffer.resize(room);
  const std::size_t length = PutNative(name, buffer.data());
  if (std::memchr(buffer.data(), '\0', length) != nullptr) return nullptr;
  buffer[length] = '\0';
  return buffer.data();
}

}  // namespace

struct FolderHandle::Impl {
  int fd = -1;
  std::string from;
  std::string to;
};

FolderHandle::FolderHandle(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  if (const auto native = NativePath(folder)) impl_->fd = open(native->c_str(), kFolderOpenFlags);
}

FolderHandle::~FolderHandle() {
  if (impl_->fd >= 0) close(impl_->fd);
}

bool FolderHandle::is_open() const { return impl_->fd >= 0; }

bool FolderHandle::MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) {
  if (impl_->fd < 0) return false;
  const char* const from = NativeName(name_from, impl_->from);
  const char* const to = NativeName(name_to, impl_->to);
  return from != nullptr && to != nullptr && MoveNoReplaceAt(impl_->fd, from, to);
}

}  // namespace morwick::platform
