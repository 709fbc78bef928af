// The window tests' main: one application object for every test, on Qt's
// offscreen platform unless the caller chose another.
#include <gtest/gtest.h>

#include <QByteArray>

#include "ui/handler_guard.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  morwick::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
