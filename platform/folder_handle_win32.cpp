// Win32 folder handle: the folder's path, and MoveFileW (which without flags
// never replaces an existing target) with the two full paths.
#include <windows.h>

#include "platform/folder_handle.h"
#include "platform/path.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {

struct FolderHandle::Impl {
  bool open = false;
  std::u16string folder;  // with its trailing delimiter
  std::u16string from;
  std::u16string to;
};

FolderHandle::FolderHandle(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  impl_->folder = WithTrailingDelimiter(folder);
  const auto wide = WidePath(impl_->folder);
  const DWORD attributes = wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
  impl_->open =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FolderHandle::~FolderHandle() = default;

bool FolderHandle::is_open() const { return impl_->open; }

bool FolderHandle::MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) {
  if (!impl_->open) return false;
  impl_->from.assign(impl_->folder).append(name_from);
  impl_->to.assign(impl_->folder).append(name_to);
  const auto wide_from = WidePath(impl_->from);
  const auto wide_to = WidePath(impl_->to);
  return wide_from && wide_to && MoveFileW(wide_from->c_str(), wide_to->c_str()) != 0;
}

}  // namespace morwick::platform
