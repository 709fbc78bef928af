// The window tests' main: one application object for every test, on Qt's
// offscreen platform unless the caller chose another, and Qt's own folder
// picker, which the tests drive. Qt's user settings (the folder picker's
// history among them) go to a temporary folder of the test process on
// POSIX, never to the real user's configuration.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/form1.h"
#include "ui/handler_guard.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  morwick::TApplication application(argc, argv);
  const QTemporaryDir settings_folder;
  if (!settings_folder.isValid()) return 2;
  // The picker's settings are read in the native format, which on POSIX is
  // a file like the INI format's; on Windows it is the registry, which Qt
  // cannot redirect (the tests run in Wine's own prefix there).
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings_folder.path());
  }
  application.setQuitOnLastWindowClosed(false);
  // The tests answer the folder picker as a window of its own.
  morwick::SetWidgetFolderPickerForTests(true);
  return RUN_ALL_TESTS();
}
