// The window tests' main: one application object for every test, on Qt's
// offscreen platform unless the caller chose another, and Qt's own folder
// picker, which the tests drive.
#include <gtest/gtest.h>

#include <QByteArray>

#include "ui/form1.h"
#include "ui/handler_guard.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  morwick::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  // The tests answer the folder picker as a window of its own.
  morwick::SetWidgetFolderPickerForTests(true);
  return RUN_ALL_TESTS();
}
