// Helpers for the window's tests: the clock time the window's logs see, an
// answerer for modal dialogs, a window fixture, and the window's private
// parts that tests read. The temporary folder and the clock are the ones
// every layer's tests share.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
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
#include "platform/testing/fixed_clock.h"
#include "platform/testing/temp_folder.h"
#include "transform/folder_list.h"
#include "ui/form1.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"
#include "ui/panels.h"

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace morwick {

// The window's private state, as the tests (and the screenshot demo) see it.
struct TForm1Access {
  static RunHost& Host(TForm1& form) { return form; }
  static QStringList ActivityLines(TForm1& form) { return form.activity_model_->Lines(); }
  static bool StopFlag(const TForm1& form) { return form.FStopWorkFlag; }
  static std::optional<std::u16string> PickFolder(TForm1& form) { return form.PickFolder(); }
  static void AddPickedFolder(TForm1& form, const std::u16string& path) {
    form.AddPickedFolder(path);
  }
  static const TargetFolderList& Folders(const TForm1& form) { return form.folder_list_; }
};

// `relative` below `folder`, as the window shows paths.
inline QString QPath(const testing::TempFolder& folder, const std::string& relative = "") {
  return QString::fromStdU16String(folder.Text(relative));
}

// The time the window's clock says in these tests, so the day files have
// known names.
inline constexpr platform::LocalDateTime kClockTime{2024, 5, 6, 10, 20, 30, 400};
inline constexpr char kGeneralLogName[] = "2024-05-06.Log";
inline constexpr char kProcessingLogName[] = "2024-05-06처리결과.Log";

// The lines of a log file (CR LF ends), decoded from UTF-8; empty when the
// file does not exist.
QStringList ReadLogLines(const std::filesystem::path& file);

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
  // Reads the folder and the name the next folder picker offers into
  // `folder` and `name`, then closes it unanswered.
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

  TForm1& form() const { return *Form1; }
  RunHost& host() const { return TForm1Access::Host(*Form1); }
  std::filesystem::path LogFile(const char* name) const { return logs_.root() / name; }
  // The entries of the folder list as the view shows them.
  QStringList ShownFolders() const;
  void Click(QWidget* widget);

  testing::TempFolder logs_;
  testing::FixedClock clock_{kClockTime};
  ModalAnswerer modal_;
};

}  // namespace morwick
