// Win32 directory enumeration over FindFirstFileW / FindNextFileW /
// FindClose. Windows matches the pattern itself (ignoring case) and reports
// the hidden and directory attribute bits of each entry.
#include <windows.h>

#include "platform/dir_enum.h"
#include "platform/path.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {

struct DirEnumerator::Impl {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending = false;  // `data` holds an entry not yet handed out
  bool finished = false;
};

DirEnumerator::DirEnumerator(const std::u16string& folder, const std::u16string& pattern)
    : impl_(std::make_unique<Impl>()) {
  const auto search = WidePath(WithTrailingDelimiter(folder) + pattern);
  if (!search) return;
  impl_->find = FindFirstFileW(search->c_str(), &impl_->data);
  impl_->pending = impl_->find != INVALID_HANDLE_VALUE;
}

DirEnumerator::~DirEnumerator() {
  if (impl_->find != INVALID_HANDLE_VALUE) FindClose(impl_->find);
}

bool DirEnumerator::is_open() const { return impl_->find != INVALID_HANDLE_VALUE; }

bool DirEnumerator::Next(DirEntry& entry) {
  if (impl_->find == INVALID_HANDLE_VALUE || impl_->finished) return false;
  if (!impl_->pending && !FindNextFileW(impl_->find, &impl_->data)) {
    impl_->finished = true;  // the end of the folder, or an error: both finish
    return false;
  }
  impl_->pending = false;
  const DWORD attributes = impl_->data.dwFileAttributes;
  entry.name = FromWide(impl_->data.cFileName, wcslen(impl_->data.cFileName));
  entry.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  entry.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

namespace {

// The id of the folder `path` opens with `flags` added to
// FILE_FLAG_BACKUP_SEMANTICS (which opens a folder); nothing when it is no
// folder, or when `refused` is among its attributes.
std::optional<FolderId> OpenedFolderId(const std::u16string& path, DWORD flags, DWORD refused) {
  const auto wide = WidePath(path);
  if (!wide) return std::nullopt;
  const HANDLE handle =
      CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != 0 &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                  (info.dwFileAttributes & refused) == 0;
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return FolderId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

// Without FILE_FLAG_OPEN_REPARSE_POINT the handle is the folder a link
// leads to.
std::optional<FolderId> GetFolderId(const std::u16string& path) {
  return OpenedFolderId(path, 0, 0);
}

// With it, the handle is the entry itself: a junction or a symbolic link
// shows FILE_ATTRIBUTE_REPARSE_POINT.
std::optional<FolderId> GetFolderIdNotFollowingLink(const std::u16string& path) {
  return OpenedFolderId(path, FILE_FLAG_OPEN_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace morwick::platform
