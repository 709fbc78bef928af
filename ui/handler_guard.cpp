#include "ui/handler_guard.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>
#include <optional>

#include "platform/error.h"
#include "ui/morwick_wn.h"

namespace morwick {
namespace {

int g_running_handlers = 0;

QString UnknownErrorMessage() { return QStringLiteral("Unknown exception"); }

// The message of the exception now being handled; call only inside a catch.
QString CurrentExceptionMessage() noexcept {
  try {
    throw;
  } catch (const Exception& error) {
    return QString::fromStdU16String(error.Message());
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return UnknownErrorMessage();
  }
}

// Shows the box for a failure caught outside any catch block, so that the
// box's own event loop never runs while an exception is in flight.
void ReportFailure(const QString& message) noexcept {
  try {
    ShowErrorBox(message);
  } catch (...) {
    // Nothing is left to show an error with; the program goes on.
  }
}

}  // namespace

QString ApplicationTitleFor(const QString& executable_path) {
  QString name = QFileInfo(executable_path).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString ApplicationTitle() { return ApplicationTitleFor(QCoreApplication::applicationFilePath()); }

QString ExecutableFileName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
  return message;
}

void ShowErrorBox(const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                  DialogOwner());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void RunHandler(const std::function<void()>& handler) noexcept {
  ++g_running_handlers;
  std::optional<QString> failure;
  try {
    handler();
  } catch (...) {
    failure = CurrentExceptionMessage();
  }
  if (failure) ReportFailure(*failure);
  --g_running_handlers;
}

int RunningHandlers() { return g_running_handlers; }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  std::optional<QString> failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    failure = CurrentExceptionMessage();
  }
  ReportFailure(*failure);
  return false;
}

}  // namespace morwick
