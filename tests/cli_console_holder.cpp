// Windows: lends a pseudo console to the tests of morwick-cli. Started as
// the console's first process, it only waits, so that the test can attach
// itself to the console (which takes a process already on it) and open the
// handles its child is to inherit; the test then ends it. Control events on
// the console are the test's to send, never a reason for it to end.
#include <windows.h>

namespace {

BOOL WINAPI AnswerControlEvent(DWORD) { return TRUE; }

}  // namespace

int main() {
  SetConsoleCtrlHandler(AnswerControlEvent, TRUE);
  Sleep(INFINITE);
  return 0;
}
