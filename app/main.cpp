// Morwick: start-up, the event loop and shutdown.
//
// The application object comes first; then the form unit's globals (the two
// log objects, the processing-result log's day file opened at once), then
// the main window, shown maximized, and the event loop. Shutdown reverses
// it. The program reads no command line: Qt is given the program name only.
#include "platform/process.h"
#include "ui/handler_guard.h"
#include "ui/morwick_wn.h"

int main(int argc, char** argv) {
  // Before Qt or the day logs open any file: started with standard output or
  // error closed, the first log would otherwise receive Qt's messages. The
  // window starts all the same if the null device cannot be opened.
  morwick::platform::FillClosedStandardDescriptors();
  int qt_argc = argc > 0 ? 1 : 0;
  morwick::TApplication application(qt_argc, argv);
  morwick::StartMorwick();
  const int result = application.exec();
  morwick::StopMorwick();
  return result;
}
