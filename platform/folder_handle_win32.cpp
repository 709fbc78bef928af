// Win32 folder handle: the folder opened without FILE_SHARE_DELETE, which
// keeps anyone from renaming or deleting it while the handle is held, so the
// folder's path leads to this very folder for the handle's life; the calls
// then take full paths (the listing FindFirstFileExW, the moves MoveFileW,
// which without flags never replaces an existing target).
#include <windows.h>

#include "platform/folder_handle.h"
#include "platform/name_limit.h"
#include "platform/name_list_filler.h"
#include "platform/path.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {
namespace {

FolderId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FolderId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Whether `name` is a single entry of a folder: not empty, "." or "..", no
// delimiter (a path into another folder) or ":" (a stream of a file). Its
// length is NameTooLong's to judge. U+0000 is refused by WidePath.
bool IsEntryName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

MoveError MoveErrorFromLastError(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return MoveError::kTargetExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return MoveError::kSourceMissing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return MoveError::kInUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return MoveError::kDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return MoveError::kInvalidName;
    case ERROR_FILENAME_EXCED_RANGE:
      return MoveError::kNameTooLong;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return MoveError::kNoSpace;
    default:
      return MoveError::kOther;
  }
}

}  // namespace

struct FolderHandle::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  FolderId id;
  std::u16string folder;  // with its trailing delimiter
  std::u16string from;
  std::u16string to;
  WIN32_FIND_DATAW data{};
};

FolderHandle::FolderHandle(const std::u16string& folder) : impl_(std::make_unique<Impl>()) {
  impl_->folder = WithTrailingDelimiter(folder);
  const auto wide = WidePath(impl_->folder);
  if (!wide) return;
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder (and a file: refused below);
  // without FILE_FLAG_OPEN_REPARSE_POINT, the folder a link leads to.
  const HANDLE handle =
      CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return;
  }
  impl_->handle = handle;
  impl_->id = IdOf(info);
}

FolderHandle::~FolderHandle() {
  if (impl_->handle != INVALID_HANDLE_VALUE) CloseHandle(impl_->handle);
}

bool FolderHandle::is_open() const { return impl_->handle != INVALID_HANDLE_VALUE; }

std::optional<FolderId> FolderHandle::Id() const {
  if (!is_open()) return std::nullopt;
  return impl_->id;
}

ListOutcome FolderHandle::ListFiles(std::vector<std::u16string>& names,
                                    std::vector<HiddenEntry>* hidden,
                                    std::vector<std::u16string>* folders) {
  NameListFiller files(names);
  if (hidden != nullptr) hidden->clear();
  if (folders != nullptr) folders->clear();
  if (!is_open()) return ListOutcome::kFailed;
  impl_->from.assign(impl_->folder).append(u"*");
  const auto search = WidePath(impl_->from);
  if (!search) return ListOutcome::kFailed;
  WIN32_FIND_DATAW& data = impl_->data;
  const HANDLE find = FindFirstFileExW(search->c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // No entry at all (a drive's empty root has not even "." and "..").
    return GetLastError() == ERROR_FILE_NOT_FOUND ? ListOutcome::kComplete : ListOutcome::kFailed;
  }
  struct Close {
    HANDLE find;
    ~Close() { FindClose(find); }
  } close_find{find};
  do {
    const DWORD attributes = data.dwFileAttributes;
    const wchar_t* const name = data.cFileName;
    const std::size_t length = wcslen(name);
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
      if (hidden != nullptr && wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0) {
        hidden->push_back(
            HiddenEntry{FromWide(name, length), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
      }
      continue;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (folders != nullptr && wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0) {
        folders->push_back(FromWide(name, length));
      }
      continue;
    }
    files.Add(name, name + length);
  } while (FindNextFileW(find, &data));
  return GetLastError() == ERROR_NO_MORE_FILES ? ListOutcome::kComplete : ListOutcome::kFailed;
}

MoveError FolderHandle::MoveNoReplace(std::u16string_view name_from, std::u16string_view name_to) {
  if (!is_open()) return MoveError::kFolderNotOpen;
  if (!IsEntryName(name_from) || !IsEntryName(name_to)) return MoveError::kInvalidName;
  // A longer name gets ERROR_PATH_NOT_FOUND from some file systems, which
  // would read as a missing file. No listing gives such an old name.
  if (NameTooLong(impl_->folder, name_from)) return MoveError::kInvalidName;
  if (NameTooLong(impl_->folder, name_to)) return MoveError::kNameTooLong;
  impl_->from.assign(impl_->folder).append(name_from);
  impl_->to.assign(impl_->folder).append(name_to);
  const auto wide_from = WidePath(impl_->from);
  const auto wide_to = WidePath(impl_->to);
  if (!wide_from || !wide_to) return MoveError::kInvalidName;
  if (MoveFileW(wide_from->c_str(), wide_to->c_str()) != 0) return MoveError::kNone;
  return MoveErrorFromLastError(GetLastError());
}

// MoveFileW moves without replacing by itself: no fallback, no marker.
int FolderHandle::SettleLeftoverMoves() { return 0; }

bool FolderHandle::Writable() const { return is_open(); }

bool FolderHandle::HeldByAnother(std::u16string_view name) {
  if (!is_open() || !IsEntryName(name)) return false;
  impl_->from.assign(impl_->folder).append(name);
  const auto wide = WidePath(impl_->from);
  if (!wide) return false;
  const HANDLE entry = CreateFileW(
      wide->c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry != INVALID_HANDLE_VALUE) {
    CloseHandle(entry);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool FolderHandle::HasEntry(std::u16string_view name) {
  if (!is_open() || !IsEntryName(name) || NameTooLong(impl_->folder, name)) return false;
  impl_->from.assign(impl_->folder).append(name);
  const auto wide = WidePath(impl_->from);
  // The attributes of the entry itself: a link's own, whatever it leads to.
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FolderId> FolderHandle::EntryId(std::u16string_view name) {
  if (!is_open() || !IsEntryName(name) || NameTooLong(impl_->folder, name)) return std::nullopt;
  impl_->from.assign(impl_->folder).append(name);
  const auto wide = WidePath(impl_->from);
  if (!wide) return std::nullopt;
  // No access asked and every sharing allowed: this looks at the entry
  // (the link itself, not what it leads to) without getting in anyone's way.
  const HANDLE entry = CreateFileW(
      wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(entry, &info) != 0;
  CloseHandle(entry);
  if (!ok) return std::nullopt;
  return IdOf(info);
}

bool FolderHandle::StillAt(const std::u16string& path) const {
  if (!is_open()) return false;
  const std::optional<FolderId> id = GetFolderId(path);
  return id && *id == impl_->id;
}

namespace {

// `path` without the long-path prefix ("\\?\C:\..." is "C:\...",
// "\\?\UNC\server\..." is "\\server\...") and without a trailing
// delimiter, as GetFinalPathNameByHandleW's and a listed path compare.
std::u16string PlainFolderPath(std::u16string path) {
  if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) {
    path.replace(0, 8, u"\\\\");
  } else if (path.rfind(u"\\\\?\\", 0) == 0) {
    path.erase(0, 4);
  }
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return path;
}

}  // namespace

bool FolderHandle::NamedAt(const std::u16string& path) const {
  if (!is_open()) return false;
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(impl_->handle, name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return false;
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length);  // the room it asks for, the final null included
  }
  const std::u16string held = PlainFolderPath(std::u16string(name.begin(), name.end()));
  const std::u16string wanted = PlainFolderPath(path);
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(held.data()),
                              static_cast<int>(held.size()),
                              reinterpret_cast<const wchar_t*>(wanted.data()),
                              static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace morwick::platform
