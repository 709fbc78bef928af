#include "ui/handler_guard.h"

#include <QMessageBox>
#include <optional>

#include "platform/error.h"
#include "ui/application_title.h"
#include "ui/morwick_wn.h"

namespace morwick {
namespace {

int g_running_handlers = 0;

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
    failure = QString::fromStdU16String(CurrentExceptionMessage());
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
    failure = QString::fromStdU16String(CurrentExceptionMessage());
  }
  ReportFailure(*failure);
  return false;
}

}  // namespace morwick
