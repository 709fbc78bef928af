/*
 * Turns the path of the running executable into a title and a file name, working both out afresh
 * on each call.
 */
#include "ui/application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace morwick {

QString ApplicationTitleFor(const QString& executable_path) {
  QString name = QFileInfo(executable_path).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  // A dot at index 0 leaves an empty title: ".hidden" gives "".
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString ApplicationTitle() { return ApplicationTitleFor(QCoreApplication::applicationFilePath()); }

QString ExecutableFileName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace morwick
