// Win32 appending writer. FILE_APPEND_DATA without FILE_WRITE_DATA makes every
// WriteFile land at the end of the file; others may read it meanwhile.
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
    handle_ = CreateFileW(wide->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }

  bool Write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<AppendFile> NewAppendFile() { return std::make_unique<Win32AppendFile>(); }

}  // namespace morwick::platform
