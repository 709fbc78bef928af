// Away from Windows the shell is a stand-in built on Qt; shell.h says how
// its outcomes map onto ShellExecuteW's results.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/shell.h"

namespace morwick {
namespace {

QString ToQt(const std::u16string& text) { return QString::fromStdU16String(text); }

bool IsBrowserProgram(const QString& file) {
  return file.compare(QStringLiteral("iexplore.exe"), Qt::CaseInsensitive) == 0;
}

// A text the shell opens as an address: one with a scheme of two or more
// letters ("C:" is a drive, not a scheme), or one that starts with "www.".
std::optional<QUrl> AsAddress(const QString& file) {
  if (file.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
    const QUrl url = QUrl::fromUserInput(file);
    if (url.isValid()) return url;
    return std::nullopt;
  }
  const QUrl url(file, QUrl::StrictMode);
  if (url.isValid() && url.scheme().size() >= 2) return url;
  return std::nullopt;
}

int OpenAddress(const QUrl& url) {
  return QDesktopServices::openUrl(url) ? kShellAccepted : kShellNoAssociation;
}

// Where a program or document named without a folder is looked for first:
// the working folder, else the current one; then the folders on PATH.
QString FindProgram(const QString& name, const QString& directory) {
  const QString base = directory.isEmpty() ? QDir::currentPath() : directory;
  const QFileInfo local(QDir(base).filePath(name));
  if (local.exists()) return local.absoluteFilePath();
  return QStandardPaths::findExecutable(name);
}

int StartProgram(const QString& program, const std::optional<std::u16string>& parameters,
                 const QString& directory) {
  const QStringList arguments =
      parameters ? QProcess::splitCommand(ToQt(*parameters)) : QStringList();
  return QProcess::startDetached(program, arguments, directory) ? kShellAccepted : kShellBadFormat;
}

// Opens an existing entry: a folder or a document with the desktop's
// program for it, a program by starting it.
int OpenExisting(const QFileInfo& info, const std::optional<std::u16string>& parameters,
                 const QString& directory) {
  if (!info.isReadable()) return kShellAccessDenied;
  if (info.isFile() && info.isExecutable())
    return StartProgram(info.absoluteFilePath(), parameters, directory);
  return OpenAddress(QUrl::fromLocalFile(info.absoluteFilePath()));
}

int OpenPath(const QString& file, const std::optional<std::u16string>& parameters,
             const QString& directory) {
  const bool has_folder = file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'));
  if (!has_folder) {
    const QString found = FindProgram(file, directory);
    if (found.isEmpty()) return kShellFileNotFound;
    return OpenExisting(QFileInfo(found), parameters, directory);
  }
  const QFileInfo info(
      directory.isEmpty() || QDir::isAbsolutePath(file) ? file : QDir(directory).filePath(file));
  if (info.exists()) return OpenExisting(info, parameters, directory);
  return info.dir().exists() ? kShellFileNotFound : kShellPathNotFound;
}

}  // namespace

int DesktopShell::Execute(const ShellRequest& request) {
  if (request.verb != u"open") return kShellNoAssociation;
  const QString file = ToQt(request.file);
  if (file.isEmpty()) return kShellFileNotFound;
  const QString directory = request.directory ? ToQt(*request.directory) : QString();
  if (!directory.isEmpty() && !QFileInfo(directory).isDir()) return kShellPathNotFound;

  if (IsBrowserProgram(file)) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("x-www-browser"));
    if (browser.isEmpty()) return kShellFileNotFound;
    return StartProgram(browser, request.parameters, directory);
  }
  if (const auto address = AsAddress(file)) return OpenAddress(*address);
  return OpenPath(file, request.parameters, directory);
}

}  // namespace morwick
