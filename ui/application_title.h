// The names the window shows of the program itself: the application title
// (the error box's and the plain messages' title) and the executable's file
// name (the run questions' title). UI thread only.
#pragma once

#include <QString>

namespace morwick {

// The title of the application: the executable's file name without its
// folder, cut at its first ".", its first character kept and every later
// one in lower case ("/opt/Sample.Tool.exe" -> "Sample").
QString ApplicationTitleFor(const QString& executable_path);
QString ApplicationTitle();
// The executable's file name with its extension, without its folder.
QString ExecutableFileName();

}  // namespace morwick
