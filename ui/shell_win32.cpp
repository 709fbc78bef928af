// On Windows the shell is the system's own: every request goes to
// ShellExecuteW as it came, and its result is handed back unchanged.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <climits>

#include "ui/shell.h"

namespace morwick {
namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

const wchar_t* WideOrNull(const std::optional<std::u16string>& text) {
  return text ? Wide(*text) : nullptr;
}

// ShellExecuteW may hand the request to shell extensions, which are COM
// objects; the calling thread needs COM for that. The UI thread has it when
// Qt's Windows platform set up OLE already; otherwise it is set up for the
// one call.
class ComForThisCall {
 public:
  ComForThisCall()
      : initialized_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComForThisCall() {
    if (initialized_) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;

 private:
  bool initialized_;
};

}  // namespace

int DesktopShell::Execute(const ShellRequest& request) {
  ComForThisCall com;
  const HINSTANCE answer = ShellExecuteW(
      reinterpret_cast<HWND>(request.owner_window), Wide(request.verb), Wide(request.file),
      WideOrNull(request.parameters), WideOrNull(request.directory), request.show_command);
  // The answer is an integer in a handle's clothes. Any value above 32 means
  // accepted; one too large for an int must not come out as an error code.
  const INT_PTR result = reinterpret_cast<INT_PTR>(answer);
  if (result > INT_MAX) return kShellAccepted;
  return static_cast<int>(result);
}

}  // namespace morwick
