// Morwick: start-up, the event loop and shutdown.
//
// The application object comes first; then the form unit's globals (the two
// log objects, the processing-result log's day file opened at once), then
// the main window, shown maximized, and the event loop. Shutdown reverses
// it. The program reads no command line: Qt is given the program name only.
//
// The day logs go where log/default_log_folder.h says: beside the program
// wherever its folder can be written (the Windows zip, a build tree), else,
// for an installed program on Linux, the user's state folder (root:
// /var/log/morwick), so that a run from the desktop can record its moves.
#include "log/default_log_folder.h"
#include "platform/file_ops.h"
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
  const morwick::LogFolderChoice logs = morwick::DefaultLogFolder();
  if (logs.folder && logs.make_private) morwick::platform::ForcePrivateFolders(*logs.folder);
  morwick::TLogFile::Environment environment;
  environment.log_folder = logs.folder;
  morwick::StartMorwick(environment);
  const int result = application.exec();
  morwick::StopMorwick();
  return result;
}
