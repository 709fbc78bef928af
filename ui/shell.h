// The shell: the one place where the window asks the desktop to open
// something, in the shape of the Windows call ShellExecuteW (owner window,
// verb, file, parameters, working folder, show command; a result above 32
// means accepted, 32 or less is an error code).
//
// GfOpenURL and GfExecuteProgram reach the desktop only through
// CurrentShell(), so tests replace it (SetShell) and check every branch
// without opening anything.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morwick {

// The error codes of ShellExecuteW that the window knows by name.
inline constexpr int kShellOutOfResources = 0;  // out of memory or resources
inline constexpr int kShellFileNotFound = 2;    // SE_ERR_FNF
inline constexpr int kShellPathNotFound = 3;    // SE_ERR_PNF
inline constexpr int kShellAccessDenied = 5;    // SE_ERR_ACCESSDENIED
inline constexpr int kShellBadFormat = 11;      // ERROR_BAD_FORMAT
inline constexpr int kShellNoAssociation = 31;  // SE_ERR_NOASSOC
// What the desktop shell answers when it accepted a request (any value
// above 32 means that).
inline constexpr int kShellAccepted = 42;
inline constexpr int kShowNormal = 1;  // SW_SHOWNORMAL

struct ShellRequest {
  std::uintptr_t owner_window = 0;  // 0: no owner
  std::u16string verb = u"open";
  std::u16string file;
  std::optional<std::u16string> parameters;  // nullopt stands for null
  std::optional<std::u16string> directory;   // nullopt stands for null
  int show_command = kShowNormal;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // The stand-in for ShellExecuteW. May throw; callers turn that into 11.
  virtual int Execute(const ShellRequest& request) = 0;
};

// The desktop's shell.
//
// On Windows it is ShellExecuteW itself: each request goes to it as it came
// (the owner window, the verb, the file, the parameters and the working
// folder, null where the request has none) and its answer comes back
// unchanged; 2, 3, 11 and 31 are what Windows itself gives for a missing
// file, a missing path, a file that is no valid program and a document that
// no program is registered for. The calling thread gets COM for the call
// when it has none, as ShellExecuteW asks of its callers.
//
// Elsewhere it is a stand-in built on Qt: addresses go to the desktop's
// default program (QDesktopServices::openUrl), programs are started with an
// argument list (QProcess::startDetached), never through a command shell.
//
// How its outcomes map onto ShellExecuteW's results:
//   accepted (address handed over, document or folder opened, program
//     started) .................................................... 42
//   nothing to open (empty file), no such file, program not found on
//     PATH ........................................................ 2
//   a folder on the way to the file, or the working folder, missing 3
//   the file exists but may not be read ........................... 5
//   the program exists but the system would not start it (not a
//     valid executable) ........................................... 11
//   no program for the address or document (openUrl refused), or a
//     verb other than "open" ...................................... 31
// 0 (out of resources) is never produced: a failure to allocate throws,
// and the callers turn an exception into 11.
//
// The file "iexplore.exe" (any letter case, no folder) names the browser
// program; Debian's stand-in for it is "x-www-browser", the alternatives
// link to the system's default browser, started with the parameters as its
// arguments. The parameters are split into arguments the way a Windows
// command line is (blanks separate, double quotes group), with no expansion
// of any kind.
class DesktopShell : public Shell {
 public:
  int Execute(const ShellRequest& request) override;
};

// The shell in use: the desktop's unless a test replaced it.
Shell& CurrentShell();
// Replaces the shell in use and returns the replaced one (nullptr for the
// desktop's); nullptr puts the desktop's back. The caller keeps ownership.
Shell* SetShell(Shell* shell);

}  // namespace morwick
