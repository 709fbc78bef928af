// The boundary every event handler of the window runs behind, and the error
// box that shows what escapes a handler.
//
// Debian's Qt libraries are built without exception tables, so an exception
// must never unwind through a Qt frame: RunHandler catches whatever the
// handler raises, shows it in the modal error box and returns to Qt
// normally. A handler that runs inside another handler's pump is caught at
// its own boundary, so the outer handler goes on. TApplication::notify
// catches too, as the last resort for code that bypasses RunHandler.
//
// UI thread only.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace morwick {

// The error box's text: `message` with a full stop appended when the code
// of its last character is greater than that of "." (after a letter or a
// digit, not after a closing bracket or a full stop).
QString ErrorBoxText(const QString& message);

// The modal error box: error icon, the application title, ErrorBoxText.
void ShowErrorBox(const QString& message);

// Runs `handler`. An exception that escapes it is shown in the error box
// and goes no further. Never throws.
void RunHandler(const std::function<void()>& handler) noexcept;
// How many handlers are running now, nested through pumps (0 in the event
// loop between two events).
int RunningHandlers();

// The application object. Its notify is the last line of defence; every
// handler of the window is meant to be caught by RunHandler first.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace morwick
