/*
 * Brings the program's logs, Qt translation and main window up and down, and turns requests to
 * open an address or a program into calls on the current shell. The logs, the window and the
 * translator are held in raw global pointers, null while the object does not exist. Both
 * shell-open functions fill a ShellRequest for ExecuteAndReport, which shows a message for certain
 * results before it returns the shell's number.
 */
#include "ui/morwick_wn.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QWindow>
#include <memory>
#include <optional>

#include "transform/run_engine.h"
#include "ui/application_title.h"
#include "ui/form1.h"
#include "ui/shell.h"

namespace morwick {

TForm1* Form1 = nullptr;
TLogFile* GvLogFileObj = nullptr;
TLogFile* GvLogProcObj = nullptr;

namespace {

// What the shell-open functions answer, without a message, when anything
// inside them throws (ShellExecuteW's ERROR_BAD_FORMAT).
constexpr int kResultOnException = 11;

// Sees only numbers the shell itself returned: an 11 from the shell shows the message, while the
// 11 that stands for an exception never passes through here.
bool ShowsShellError(int result) {
  switch (result) {
    case kShellOutOfResources:
    case kShellFileNotFound:
    case kShellPathNotFound:
    case kShellBadFormat:
    case kShellNoAssociation:
      return true;
    default:
      return false;
  }
}

// ShellExecuteW followed by the shell-open functions' message rule.
int ExecuteAndReport(const ShellRequest& request) {
  const int result = CurrentShell().Execute(request);
  if (ShowsShellError(result)) ShowPlainMessage(QString::fromUtf16(kShellErrorMessage));
  return result;
}

// Keeps null and empty text apart: null becomes nullopt, an empty text becomes a present but empty
// string.
std::optional<std::u16string> FromNullable(const char16_t* text) {
  if (text == nullptr) return std::nullopt;
  return std::u16string(text);
}

// Owned here; non-null means that the translation is installed.
QTranslator* g_qt_korean = nullptr;

std::u16string AsciiLowerCase(std::u16string text) {
  for (char16_t& unit : text)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  return text;
}

}  // namespace

void InitializeMorwickWN(const TLogFile::Environment& environment) {
  DayLogs logs = OpenDayLogs(environment);
  GvLogFileObj = logs.general.release();
  GvLogProcObj = logs.processing.release();
}

void FinalizeMorwickWN() {
  delete GvLogFileObj;
  GvLogFileObj = nullptr;
  delete GvLogProcObj;
  GvLogProcObj = nullptr;
}

void StartMorwick(const TLogFile::Environment& environment) {
  InitializeMorwickWN(environment);
  // Comes before the window is built, so that Qt texts fetched during its construction are already
  // translated.
  InstallQtKoreanTranslation();
  Form1 = new TForm1();
  Form1->showMaximized();
}

void StopMorwick() {
  delete Form1;
  Form1 = nullptr;
  RemoveQtKoreanTranslation();
  FinalizeMorwickWN();
}

QStringList QtTranslationFolders() {
  return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool InstallQtKoreanTranslation(const QStringList& folders) {
  if (g_qt_korean != nullptr) return true;
  for (const QString& folder : folders) {
    // The full name: given a bare name, QTranslator would also try shorter
    // ones ("qtbase.qm").
    const QString file = folder + QStringLiteral("/qtbase_ko.qm");
    auto translator = std::make_unique<QTranslator>();
    // A file that exists but does not load counts like a missing one; the unique_ptr frees that
    // translator before the next folder is tried.
    if (!QFileInfo::exists(file) || !translator->load(file)) continue;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator takes no ownership, so the pointer is kept for RemoveQtKoreanTranslation
    // to delete.
    g_qt_korean = translator.release();
    return true;
  }
  return false;
}

void RemoveQtKoreanTranslation() {
  if (g_qt_korean == nullptr) return;
  QCoreApplication::removeTranslator(g_qt_korean);
  delete g_qt_korean;
  g_qt_korean = nullptr;
}

QWidget* DialogOwner() { return Form1; }

std::uintptr_t ApplicationWindowHandle() {
  // windowHandle stays null until Qt has made the native window, even when Form1 exists.
  if (Form1 == nullptr || Form1->windowHandle() == nullptr) return 0;
  return static_cast<std::uintptr_t>(Form1->windowHandle()->winId());
}

void ShowPlainMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, DialogOwner());
  // Left to itself, Qt guesses the format and would show text that looks like HTML as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int GfOpenURL(const std::u16string& URL) {
  try {
    const std::u16string tempURL = AsciiLowerCase(URL);
    const bool wwwFlag = tempURL.find(u"www.") != std::u16string::npos;
    const bool httpFlag = tempURL.find(u"://") != std::u16string::npos;
    if (!URL.empty() && (wwwFlag || httpFlag)) return GfExecuteProgram(URL, nullptr, nullptr, 0);

    ShellRequest request;
    request.owner_window = ApplicationWindowHandle();
    request.file = u"iexplore.exe";
    request.parameters = URL;
    request.directory = u"";
    return ExecuteAndReport(request);
  } catch (...) {
    return kResultOnException;
  }
}

int GfExecuteProgram(const std::u16string& ExeName, const char16_t* Params, const char16_t* DefDir,
                     std::uintptr_t ParentHandle) {
  try {
    ShellRequest request;
    request.owner_window = ParentHandle;
    request.file = ExeName;
    request.parameters = FromNullable(Params);
    request.directory = FromNullable(DefDir);
    return ExecuteAndReport(request);
  } catch (...) {
    return kResultOnException;
  }
}

}  // namespace morwick
