// Helpers for the window's tests: the clock time the window's logs see, an
// answerer for modal dialogs and a window fixture; the window's private
// parts come from form1_access.h. The temporary folder and the clock are
// the ones every layer's tests share.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/temp_folder.h"
#include "transform/folder_list.h"
#include "ui/form1.h"
#include "ui/form1_access.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"
#include "ui/panels.h"

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace morwick {

// The platform's path delimiter ("/" on POSIX, "\\" on Windows) as the
// window shows it.
inline QString Delimiter() { return QString(QChar(platform::kPathDelimiter)); }

// `relative` ("/" between its parts) below `folder`, as the window shows
// paths: in the platform's form, every delimiter the platform's own.
QString QPath(const testing::TempFolder& folder, const std::string& relative = "");

// `relative` ("/" between its parts, UTF-8) below `folder`, for the
// standard library's file calls (MinGW would take a narrow string byte by
// byte, in the ANSI code page).
std::filesystem::path FsPath(const testing::TempFolder& folder, const std::string& relative);

// A name that the system hides once MarkHidden has been called for it. POSIX
// hides a name that starts with a dot; Windows hides by the hidden
// attribute alone, so there the name has no dot and only the attribute
// hides it.
#ifdef _WIN32
inline constexpr char kHiddenName[] = "hidden";
#else
inline constexpr char kHiddenName[] = ".hidden";
#endif
// Gives the entry at `relative` the hidden attribute on Windows (its name
// does it on POSIX); a failure fails the test.
void MarkHidden(const testing::TempFolder& folder, const std::string& relative);
// Whether the system hides `entry`: its hidden attribute on Windows, a
// leading dot in its name on POSIX.
bool IsHidden(const std::filesystem::path& entry);

// The time the window's clock says in these tests, so the day files have
// known names.
inline constexpr platform::LocalDateTime kClockTime{2024, 5, 6, 10, 20, 30, 400};
inline constexpr char kGeneralLogName[] = "2024-05-06.Log";
inline constexpr char kProcessingLogName[] = "2024-05-06처리결과.Log";

// The lines of a log file (CR LF ends), header blocks' too, as the day
// file's pieces hold them (see log/testing/log_records.h), each decoded
// from the log's encoding (UTF-8 on POSIX, the ANSI code page on Windows);
// empty when the file does not exist.
QStringList ReadLogLines(const std::filesystem::path& file);
// What a log line keeps of `text`, read back by ReadLogLines: all of it on
// POSIX; on Windows what the ANSI code page holds, every character it has
// no place for given as the system's conversion gives it (under code page
// 1252, Hangul comes back as "?").
QString InLogEncoding(const QString& text);
// The system's ANSI code page on Windows (GetACP); 0 on POSIX.
unsigned AnsiCodePage();

// Counts the paint events a widget gets from its making on.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return QObject::eventFilter(watched, event);
  }

 private:
  int count_ = 0;
};

// What a message box showed when it was answered.
struct MessageBoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* owner = nullptr;
};

// Answers modal dialogs, one queued answer per dialog, in order, from a
// timer that looks for QApplication::activeModalWidget. A dialog that comes
// with no answer queued is rejected and recorded, so that a test fails
// instead of hanging.
class ModalAnswerer {
 public:
  using Answer = std::function<void(QWidget* dialog)>;
  ModalAnswerer();
  ~ModalAnswerer();

  void Expect(Answer answer);
  // Presses `button` of the next message box; what it showed goes to `seen`.
  void PressInMessageBox(QMessageBox::StandardButton button, MessageBoxSeen* seen = nullptr);
  // Picks `path` in the next folder picker and confirms it.
  void PickInFolderDialog(const QString& path);
  void CancelFolderDialog();
  // Reads the folder (in the platform's form) and the name the next folder
  // picker offers into `folder` and `name`, then closes it unanswered.
  void ReadFolderDialogOffer(QString* folder, QString* name);

  int Unanswered() const { return static_cast<int>(answers_.size()); }
  const QStringList& Unexpected() const { return unexpected_; }

 private:
  void Poll();
  QTimer timer_;
  std::deque<Answer> answers_;
  QPointer<QWidget> answering_;
  QStringList unexpected_;
};

// A window over logs in a temporary folder, shown at its restored size.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets a test change where and how the window's two logs write, before
  // they are made.
  virtual void AdjustLogEnvironment(TLogFile::Environment& environment) { (void)environment; }

  TForm1& form() const { return *Form1; }
  RunObserver& host() const { return TForm1Access::Observer(*Form1); }
  std::filesystem::path LogFile(const char* name) const { return FsPath(logs_, name); }
  // The entries of the folder list as the view shows them.
  QStringList ShownFolders() const;
  void Click(QWidget* widget);

  testing::TempFolder logs_;
  testing::FixedClock clock_{kClockTime};
  ModalAnswerer modal_;
};

}  // namespace morwick
