#include "ui/ui_test_support.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "log/testing/log_records.h"
#include "platform/text.h"
#include "ui/morwick_wn.h"

namespace morwick {

// ---- paths ----

QString QPath(const testing::TempFolder& folder, const std::string& relative) {
  return QDir::toNativeSeparators(QString::fromStdU16String(folder.Text(relative)));
}

std::filesystem::path FsPath(const testing::TempFolder& folder, const std::string& relative) {
  return folder.root() / testing::FromBytes(relative);
}

void MarkHidden(const testing::TempFolder& folder, const std::string& relative) {
#ifdef _WIN32
  const std::wstring path = FsPath(folder, relative).wstring();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
    ADD_FAILURE() << "could not hide " << relative;
#else
  if (FsPath(folder, relative).filename().native().rfind('.', 0) != 0)
    ADD_FAILURE() << "POSIX hides only names that start with a dot: " << relative;
#endif
}

bool IsHidden(const std::filesystem::path& entry) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(entry.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
#else
  return entry.filename().native().rfind('.', 0) == 0;
#endif
}

// ---- log files ----

#ifdef _WIN32
namespace {

QString FromAnsiCodePage(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), length));
  return QString::fromStdWString(wide);
}

// Without best-fit look-alikes, as the day logs are written.
std::string ToAnsiCodePage(const QString& text) {
  const std::wstring wide = text.toStdWString();
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                       0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace
#endif

QStringList ReadLogLines(const std::filesystem::path& file) {
  QStringList lines;
  for (const testing::LogPiece& piece : testing::ReadLogPieces(file).pieces) {
    // A header block is two lines, and a record holding CR LF is as many.
    for (const QString& line :
         QString::fromStdU16String(platform::FromLogEncoding(piece.bytes)).split(QStringLiteral("\r\n")))
      lines.append(line);
  }
  return lines;
}

unsigned AnsiCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  return 0;
#endif
}

QString InLogEncoding(const QString& text) {
#ifdef _WIN32
  return FromAnsiCodePage(ToAnsiCodePage(text));
#else
  return text;
#endif
}

// ---- ModalAnswerer ----

ModalAnswerer::ModalAnswerer() {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

void ModalAnswerer::Expect(Answer answer) { answers_.push_back(std::move(answer)); }

void ModalAnswerer::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || !dialog->isVisible() || dialog == answering_) return;
  answering_ = dialog;
  Answer answer;
  if (!answers_.empty()) {
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // The answer runs from a timer of its own, so that this one goes on
  // polling for a dialog that the answer itself brings up (a warning of the
  // folder picker, say).
  QTimer::singleShot(0, dialog, [this, dialog, answer] {
    if (answer) {
      answer(dialog);
    } else {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      unexpected_.append(QString::fromLatin1(dialog->metaObject()->className()) + ": " +
                         (box ? box->text() : dialog->windowTitle()));
      if (auto* as_dialog = qobject_cast<QDialog*>(dialog)) as_dialog->reject();
    }
    // A dialog that is used again (the window's one folder picker) counts
    // as new once it has been closed.
    if (answering_ == dialog && !dialog->isVisible()) answering_ = nullptr;
  });
}

void ModalAnswerer::PressInMessageBox(QMessageBox::StandardButton button, MessageBoxSeen* seen) {
  Expect([button, seen](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box == nullptr) {
      ADD_FAILURE() << "expected a message box, got " << dialog->metaObject()->className();
      if (auto* as_dialog = qobject_cast<QDialog*>(dialog)) as_dialog->reject();
      return;
    }
    if (seen != nullptr) {
      seen->title = box->windowTitle();
      seen->text = box->text();
      seen->icon = box->icon();
      seen->buttons = box->standardButtons();
      seen->default_button =
          box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
      seen->modality = box->windowModality();
      seen->owner = box->parentWidget();
    }
    QAbstractButton* to_press = box->button(button);
    if (to_press == nullptr) {
      ADD_FAILURE() << "the message box has no such button: " << box->text().toStdString();
      box->reject();
      return;
    }
    QTest::mouseClick(to_press, Qt::LeftButton);
  });
}

namespace {

QFileDialog* AsFolderDialog(QWidget* dialog) {
  auto* picker = qobject_cast<QFileDialog*>(dialog);
  if (picker == nullptr) {
    ADD_FAILURE() << "expected the folder picker, got " << dialog->metaObject()->className();
    if (auto* as_dialog = qobject_cast<QDialog*>(dialog)) as_dialog->reject();
  }
  return picker;
}

}  // namespace

void ModalAnswerer::PickInFolderDialog(const QString& path) {
  Expect([path](QWidget* dialog) {
    QFileDialog* picker = AsFolderDialog(dialog);
    if (picker == nullptr) return;
    // As an operator does it: open the folder itself, nothing chosen in it,
    // and confirm.
    picker->setDirectory(path);
    if (auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    for (auto* view : picker->findChildren<QAbstractItemView*>())
      if (view->selectionModel() != nullptr) view->selectionModel()->clearSelection();
    auto* buttons = picker->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QAbstractButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (accept == nullptr || !accept->isEnabled()) {
      ADD_FAILURE() << "the picker offers no enabled button to confirm " << path.toStdString();
      picker->reject();
      return;
    }
    QTest::mouseClick(accept, Qt::LeftButton);
    // A path the picker refuses leaves it open (with its own warning box);
    // the test then sees the pick fail instead of hanging.
    if (picker->isVisible()) {
      ADD_FAILURE() << "the picker did not take " << path.toStdString();
      picker->reject();
    }
  });
}

void ModalAnswerer::ReadFolderDialogOffer(QString* folder, QString* name) {
  Expect([folder, name](QWidget* dialog) {
    QFileDialog* picker = AsFolderDialog(dialog);
    if (picker == nullptr) return;
    *folder = QDir::toNativeSeparators(picker->directory().absolutePath());
    auto* name_edit = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    *name = name_edit ? name_edit->text() : QString();
    picker->reject();
  });
}

void ModalAnswerer::CancelFolderDialog() {
  Expect([](QWidget* dialog) {
    QFileDialog* picker = AsFolderDialog(dialog);
    if (picker == nullptr) return;
    auto* buttons = picker->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QAbstractButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    if (cancel == nullptr) {
      ADD_FAILURE() << "the picker has no cancel button";
      picker->reject();
      return;
    }
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
}

// ---- WindowTest ----

void WindowTest::SetUp() {
  TLogFile::Environment environment;
  environment.log_folder = logs_.Text();
  environment.clock = &clock_;
  AdjustLogEnvironment(environment);
  InitializeMorwickWN(environment);
  Form1 = new TForm1();
  Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
}

void WindowTest::TearDown() {
  EXPECT_TRUE(modal_.Unexpected().isEmpty()) << modal_.Unexpected().join("; ").toStdString();
  EXPECT_EQ(modal_.Unanswered(), 0) << "a dialog the test waited for never came";
  StopMorwick();
}

QStringList WindowTest::ShownFolders() const {
  QStringList shown;
  const QAbstractItemModel* model = Form1->lvPathList->model();
  for (int row = 0; row < model->rowCount(); ++row)
    shown.append(model->index(row, 0).data().toString());
  return shown;
}

void WindowTest::Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

}  // namespace morwick
