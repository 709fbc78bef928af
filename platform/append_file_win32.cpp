// Win32 appending writer. Every WriteFile gives the offset 0xFFFFFFFF:
// 0xFFFFFFFF, which makes it land at the end of the file as FILE_APPEND_DATA
// alone would; the handle also holds FILE_WRITE_DATA, which a cut needs, and
// FILE_READ_DATA for the last byte. Others may read the file meanwhile, but
// may neither write nor delete it (FILE_SHARE_READ alone): this writer is
// the file's only one, so the bytes at its end after a short write are that
// write's own.
#include <windows.h>

#include "platform/append_file.h"
#include "platform/wide_path_win32.h"

namespace morwick::platform {
namespace {

class Win32AppendFile final : public AppendFile {
 public:
  ~Win32AppendFile() override { Close(); }

  bool Open(const std::u16string& path) override {
    Close();
    const auto wide = WidePath(path);
    if (!wide) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link (or any reparse point)
    // itself instead of what it leads to, so that it can be refused below
    // without its target being touched or created.
    const HANDLE handle = CreateFileW(
        wide->c_str(), FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !GetFileSizeEx(handle, &size)) {
      CloseHandle(handle);
      return false;
    }
    handle_ = handle;
    id_ = FolderId{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    ends_mid_line_ = false;
    if (size.QuadPart > 0) {
      OVERLAPPED at{};
      const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart - 1);
      at.Offset = static_cast<DWORD>(last);
      at.OffsetHigh = static_cast<DWORD>(last >> 32);
      char byte = '\n';
      DWORD read = 0;
      ends_mid_line_ = ReadFile(handle_, &byte, 1, &read, &at) && read == 1 && byte != '\n';
    }
    return true;
  }

  bool Write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    if (bytes.empty()) return true;
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    const bool ok =
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at_end) != 0;
    if (ok && written == bytes.size()) return true;
    CutOff(written);
    return false;
  }

  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    id_.reset();
    ends_mid_line_ = false;
  }

  bool EndsMidLine() const override { return ends_mid_line_; }
  std::optional<FolderId> Id() const override { return id_; }

 private:
  // Removes the `count` bytes the last write appended; nobody else can have
  // written after them (the share mode).
  void CutOff(DWORD count) {
    LARGE_INTEGER size{};
    if (count == 0 || !GetFileSizeEx(handle_, &size) || size.QuadPart < count) return;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size.QuadPart - count;
    SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::optional<FolderId> id_;
  bool ends_mid_line_ = false;
};

}  // namespace

std::unique_ptr<AppendFile> NewAppendFile() { return std::make_unique<Win32AppendFile>(); }

}  // namespace morwick::platform
