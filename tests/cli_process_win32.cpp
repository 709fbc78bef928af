// CliProcess on Windows: CreateProcessW with a command line quoted by the
// rules the C runtime reads it back with, pipes for the child's output, and,
// where a terminal is asked for or the child is to be stopped, a pseudo
// console of the child's own.
//
// A process gets console handles only by opening CONIN$ and CONOUT$ while
// attached to the console, and attaches only to a console some process
// already uses. So the console is first lent to a holder (a small program
// that just waits, built beside the tests), the test attaches itself to it
// through the holder, ends the holder, opens the handles the child is to
// inherit, and starts the child, which inherits the console as well. While
// attached, the test ignores the console's control events (it sends them);
// a handler that answers them, rather than the "ignore Ctrl-C" flag, which
// the child would inherit.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/text.h"
#include "tests/cli_process.h"

namespace morwick::testing {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " failed: error " + std::to_string(GetLastError()));
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string text = platform::FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string Utf8(std::wstring_view wide) {
  return platform::ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Appends `arg` so that CommandLineToArgvW and the C runtime give it back
// unchanged: bare when it holds nothing that splits or quotes; otherwise in
// quotes, where a run of backslashes is doubled before a quote (which is
// escaped itself) and before the closing quote, and kept elsewhere.
void AppendArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

HANDLE Inheritable(HANDLE handle) {
  Check(SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0,
        "SetHandleInformation");
  return handle;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A pipe whose reading end stays with the test; `theirs` is the writing end
// for the child, inheritable.
void OpenPipe(HANDLE& ours, HANDLE& theirs) {
  Check(CreatePipe(&ours, &theirs, nullptr, 1 << 20) != 0, "CreatePipe");
  Inheritable(theirs);
}

// Reads what the pipe has without blocking; closes it and sets it to null at
// its end (the child closed its side).
void Drain(HANDLE& pipe, std::string* sink) {
  if (pipe == nullptr) return;
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
    CloseIfOpen(pipe);
    return;
  }
  while (available > 0) {
    char buffer[65536];
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(available, sizeof buffer);
    if (!ReadFile(pipe, buffer, want, &got, nullptr) || got == 0) {
      CloseIfOpen(pipe);
      return;
    }
    if (sink != nullptr) sink->append(buffer, got);
    available -= got;
  }
}

BOOL WINAPI AnswerControlEvent(DWORD) { return TRUE; }

constexpr DWORD kStandardHandles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

std::wstring ConsoleHolderPath() {
  return std::filesystem::absolute(std::filesystem::u8path(MORWICK_CONSOLE_HOLDER_PATH)).wstring();
}

// A pseudo console with the test process attached to it (see the top of the
// file). Its output stream, which the console writes as it draws, must be
// read all along, or the console stops drawing and the child stops writing.
class Console {
 public:
  // `answer_events`: the test answers the control events itself (it stops
  // a child) rather than leave them to a handler of its own.
  explicit Console(bool answer_events) : answer_events_(answer_events) {
    HANDLE input_read = nullptr, output_write = nullptr;
    Check(CreatePipe(&input_read, &input_, nullptr, 0) != 0, "CreatePipe");
    Check(CreatePipe(&output_, &output_write, nullptr, 1 << 20) != 0, "CreatePipe");
    const HRESULT made =
        CreatePseudoConsole(COORD{200, 60}, input_read, output_write, 0, &console_);
    // The console holds its own references to its ends.
    CloseHandle(input_read);
    CloseHandle(output_write);
    if (FAILED(made)) throw std::runtime_error("CreatePseudoConsole failed");
    AttachThroughHolder();
    if (answer_events_) SetConsoleCtrlHandler(AnswerControlEvent, TRUE);
  }

  ~Console() {
    if (answer_events_) SetConsoleCtrlHandler(AnswerControlEvent, FALSE);
    // FreeConsole closes the handles AttachConsole made the standard ones,
    // by looking them up as the standard handles.
    SetStandardHandles(attached_std_);
    FreeConsole();
    SetStandardHandles(saved_std_);
    // Closing the stream first: a console blocked on a full pipe would keep
    // ClosePseudoConsole waiting.
    CloseIfOpen(output_);
    ClosePseudoConsole(console_);
    CloseIfOpen(input_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The console's input or screen buffer, for a child to inherit.
  HANDLE Open(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    Check(handle != INVALID_HANDLE_VALUE, "opening the console");
    return handle;
  }

  // Keys as a terminal sends them: "\r" is Enter.
  void Type(std::string_view keys) {
    DWORD written = 0;
    Check(WriteFile(input_, keys.data(), static_cast<DWORD>(keys.size()), &written, nullptr) != 0 &&
              written == keys.size(),
          "typing into the console");
  }

  void DrainOutput() { Drain(output_, &stream_); }
  const std::string& stream() const { return stream_; }

  std::vector<std::string> ScreenLines() const {
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    Check(screen != INVALID_HANDLE_VALUE, "opening the screen");
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool known = GetConsoleScreenBufferInfo(screen, &info) != 0;
    std::vector<std::string> lines;
    for (SHORT row = 0; known && row < info.dwSize.Y; ++row) {
      std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD got = 0;
      if (!ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()),
                                       COORD{0, row}, &got)) {
        break;
      }
      cells.resize(got);
      cells.erase(cells.find_last_not_of(L' ') + 1);
      lines.push_back(Utf8(cells));
    }
    CloseHandle(screen);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

 private:
  void AttachThroughHolder() {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // No handle of the test's for the holder, which uses none.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> list(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    Check(InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) != 0,
          "InitializeProcThreadAttributeList");
    Check(UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                    console_, sizeof console_, nullptr, nullptr) != 0,
          "UpdateProcThreadAttribute");
    const std::wstring holder = ConsoleHolderPath();
    std::wstring line;
    AppendArgument(line, holder);
    PROCESS_INFORMATION started{};
    const bool ok = CreateProcessW(holder.c_str(), line.data(), nullptr, nullptr, FALSE,
                                   EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                   &startup.StartupInfo, &started) != 0;
    DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!ok) Fail("starting the console holder");

    for (int i = 0; i < 3; ++i) saved_std_[i] = GetStdHandle(kStandardHandles[i]);
    // The holder is attached once it has started up; until then there is
    // no console to attach to.
    FreeConsole();
    bool attached = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!(attached = AttachConsole(started.dwProcessId) != 0) && Clock::now() < deadline &&
           WaitForSingleObject(started.hProcess, 10) == WAIT_TIMEOUT) {
    }
    // Attaching may make console handles the test's standard ones; its
    // output stays where the test runner reads it.
    for (int i = 0; i < 3; ++i) attached_std_[i] = GetStdHandle(kStandardHandles[i]);
    SetStandardHandles(saved_std_);
    TerminateProcess(started.hProcess, 0);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    if (!attached) Fail("attaching to the child's console");
  }

  static void SetStandardHandles(const HANDLE (&handles)[3]) {
    for (int i = 0; i < 3; ++i) SetStdHandle(kStandardHandles[i], handles[i]);
  }

  bool answer_events_;
  HPCON console_ = nullptr;
  HANDLE input_ = nullptr;       // what the console reads as keys
  HANDLE output_ = nullptr;      // what the console draws
  HANDLE saved_std_[3] = {};     // the test's own standard handles
  HANDLE attached_std_[3] = {};  // the ones AttachConsole left
  std::string stream_;
};

std::size_t CountLines(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find(kLineEnd); at != std::string::npos;
       at = text.find(kLineEnd, at + kLineEnd.size())) {
    ++count;
  }
  return count;
}

}  // namespace

struct CliProcess::Child {
  std::unique_ptr<Console> console;
  HANDLE process = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;

  ~Child() {
    if (process != nullptr) {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
    }
    CloseIfOpen(process);
    CloseIfOpen(out);
    CloseIfOpen(err);
  }
};

std::string CliPath() {
  return Utf8(std::filesystem::absolute(std::filesystem::u8path(MORWICK_CLI_PATH)).wstring());
}

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool InterruptThisProcess(const std::function<bool()>& arrived) {
  Console console(false);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!arrived() && Clock::now() < deadline) Sleep(10);
  return arrived();
}

CliProcess::CliProcess(const std::vector<std::string>& args) : CliProcess(args, Options{}) {}

CliProcess::CliProcess(const std::vector<std::string>& args, const Options& options)
    : child_(std::make_unique<Child>()) {
  if (options.stdin_closed || options.stdout_closed || options.stderr_closed) {
    throw std::runtime_error("closed standard descriptors are a POSIX-only option");
  }
  Child& child = *child_;
  const bool terminal =
      options.stdin_terminal || options.stdout_terminal || options.stderr_terminal;
  if (terminal || options.stoppable) {
    child.console = std::make_unique<Console>(true);
  }

  HANDLE inherited[3] = {};  // the child's standard input, output and error
  if (options.stdin_terminal) {
    inherited[0] = child.console->Open(L"CONIN$");
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    inherited[0] = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    Check(inherited[0] != INVALID_HANDLE_VALUE, "opening NUL");
  }
  if (options.stdout_terminal) {
    inherited[1] = child.console->Open(L"CONOUT$");
  } else {
    OpenPipe(child.out, inherited[1]);
  }
  if (options.stderr_terminal) {
    inherited[2] = child.console->Open(L"CONOUT$");
  } else {
    OpenPipe(child.err, inherited[2]);
  }

  const std::wstring executable = Wide(options.executable.empty() ? CliPath() : options.executable);
  std::wstring line;
  AppendArgument(line, executable);
  for (const std::string& arg : args) AppendArgument(line, Wide(arg));
  const std::wstring folder = Wide(options.working_folder);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inherited[0];
  startup.hStdOutput = inherited[1];
  startup.hStdError = inherited[2];
  PROCESS_INFORMATION started{};
  // Only the handles made inheritable above exist while the child starts;
  // they are closed right after, so no later child inherits them.
  bool ok = false;
  DWORD error = 0;
  {
    const ChildEnvironment environment(options.environment);
    ok = CreateProcessW(executable.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started) != 0;
    error = GetLastError();
  }
  for (HANDLE& handle : inherited) CloseIfOpen(handle);
  if (!ok) {
    SetLastError(error);
    Fail("starting " + Utf8(executable));
  }
  CloseHandle(started.hThread);
  child.process = started.hProcess;
}

CliProcess::~CliProcess() = default;

void CliProcess::Type(std::string_view text) {
  if (child_->console == nullptr) throw std::runtime_error("typing without a console");
  std::string keys(text);
  std::replace(keys.begin(), keys.end(), '\n', '\r');
  child_->console->Type(keys);
}

bool CliProcess::Pump(std::chrono::milliseconds wait) {
  Child& child = *child_;
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    const std::size_t before = out_.size() + err_.size();
    Drain(child.out, &out_);
    Drain(child.err, &err_);
    if (child.console != nullptr) child.console->DrainOutput();
    if (child.out == nullptr && child.err == nullptr) {
      // Nothing left to read through pipes: the child's end, unless its
      // output goes to the console alone.
      if (child.console == nullptr || WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0) {
        return false;
      }
    }
    if (out_.size() + err_.size() != before || Clock::now() >= deadline) return true;
    Sleep(5);
  }
}

bool CliProcess::WaitForStdoutLines(std::size_t count, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (CountLines(out_) < count) {
    if (Clock::now() > deadline || child_->out == nullptr) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool CliProcess::WaitForStderr(std::string_view text, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (err_.find(text) == std::string::npos) {
    if (Clock::now() > deadline || child_->err == nullptr) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

// The event goes to every process on the child's console: the child, and
// the test, which answers it itself.
bool CliProcess::Stop(StopSignal signal) {
  if (child_->console == nullptr) throw std::runtime_error("stopping a child made unstoppable");
  const DWORD event = signal == StopSignal::kInterrupt ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  return GenerateConsoleCtrlEvent(event, 0) != 0;
}

int CliProcess::Wait(std::chrono::seconds timeout) {
  Child& child = *child_;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Pump(std::chrono::milliseconds(50))) {
    if (Clock::now() > deadline) {
      TerminateProcess(child.process, 1);
      WaitForSingleObject(child.process, INFINITE);
      CloseIfOpen(child.process);
      return -1;
    }
  }
  const auto left = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
  if (WaitForSingleObject(
          child.process,
          static_cast<DWORD>(
              std::chrono::duration_cast<std::chrono::milliseconds>(left).count())) !=
      WAIT_OBJECT_0) {
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, INFINITE);
    CloseIfOpen(child.process);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(child.process, &code);
  CloseIfOpen(child.process);
  if (child.console != nullptr) child.console->DrainOutput();
  return static_cast<int>(code);
}

std::vector<std::string> CliProcess::ScreenLines() const {
  if (child_->console == nullptr) throw std::runtime_error("no console to read");
  return child_->console->ScreenLines();
}

const std::string& CliProcess::ConsoleStream() const {
  if (child_->console == nullptr) throw std::runtime_error("no console to read");
  return child_->console->stream();
}

}  // namespace morwick::testing
