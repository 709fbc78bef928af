// The form unit MorwickWN: the program's globals (the main window and the
// two log objects), their start-up and shutdown, and the two shell-open
// functions of the home link.
//
// Start-up order: the application object exists first; InitializeMorwickWN
// creates GvLogFileObj, then GvLogProcObj, and switches GvLogProcObj to the
// suffix "처리결과" at once, which opens its day file with a header block.
// Only then is Form1 created and shown (StartMorwick). Shutdown reverses
// it: the window is destroyed, then GvLogFileObj and GvLogProcObj are freed.
//
// UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "log/log_file.h"

class QWidget;

namespace morwick {

class TForm1;

extern TForm1* Form1;           // the main window; created by StartMorwick
extern TLogFile* GvLogFileObj;  // the general log
extern TLogFile* GvLogProcObj;  // the processing-result log

// The maker's home page, shown and opened by the home link.
inline constexpr char16_t kHomePageAddress[] = u"https://www.morwick.example";
// Shown by the shell-open functions when the shell could not open the thing.
inline constexpr char16_t kShellErrorMessage[] = u"실행에러";

// Creates the two log objects in `environment` (the system's by default;
// tests put the log folder into a temporary one). A log file that cannot be
// opened is no error: the log tries again at its first record.
void InitializeMorwickWN(const TLogFile::Environment& environment = {});
// Frees GvLogFileObj, then GvLogProcObj, each only if it exists.
void FinalizeMorwickWN();

// The whole start-up after the application object: the unit's globals,
// Qt's own texts in Korean, then Form1, shown maximized.
void StartMorwick(const TLogFile::Environment& environment = {});
// The whole shutdown: Form1 destroyed, Qt's own texts back in English, then
// FinalizeMorwickWN.
void StopMorwick();

// Where start-up looks for Qt's Korean translation (qtbase_ko.qm), in this
// order: a folder "translations" beside the program (the Windows build's
// static Qt has no translations of its own), then Qt's translations folder
// (on Debian, where qt6-translations-l10n puts it).
QStringList QtTranslationFolders();
// Gives Qt's own texts (the folder picker's labels, the buttons of the
// message boxes) in Korean from the first of `folders` that holds a
// qtbase_ko.qm that loads; the texts the window sets itself are not Qt's
// and stay as they are. Returns false, with Qt's texts left in English,
// when no folder has one. Installs one translation at most.
bool InstallQtKoreanTranslation(const QStringList& folders = QtTranslationFolders());
// Takes that translation away again (nothing when none is installed).
void RemoveQtKoreanTranslation();

// The window that message boxes are modal to: Form1, or none before it.
QWidget* DialogOwner();
// The native handle of the application's main window, 0 when it has none.
std::uintptr_t ApplicationWindowHandle();
// A plain modal message box (no icon, OK) titled with the application title.
void ShowPlainMessage(const QString& text);

// Opens a web address. Text that holds "www." or "://" (any letter case)
// goes to the shell as the thing to open, with no owner window; any other
// text, the empty one included, is handed to the browser program
// "iexplore.exe" as its parameters. Returns the shell's result; shows
// "실행에러" for 0, 2, 3, 11 and 31; returns 11, silently, on an exception.
int GfOpenURL(const std::u16string& URL);

// Asks the shell to open `ExeName` with `Params` in `DefDir` (each null or a
// text), owned by `ParentHandle` (0 for none). Returns the shell's result;
// shows "실행에러" for 0, 2, 3, 11 and 31; returns 11, silently, on an
// exception.
int GfExecuteProgram(const std::u16string& ExeName, const char16_t* Params, const char16_t* DefDir,
                     std::uintptr_t ParentHandle);

}  // namespace morwick
