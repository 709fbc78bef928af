// The running program's own files, which no run renames: a folder listed
// for a run may be the program's own (a folder picker opens there on first
// use), and an executable renamed to the server's form no longer starts.
#pragma once

#include <string>
#include <vector>

namespace morwick {

// Full paths: the running executable, and on Windows the files the release
// puts beside it (the other program, README.txt, the licence texts and the
// translation in translations\). A path that names no file is harmless: it
// matches nothing.
std::vector<std::u16string> RunningProgramFiles();

}  // namespace morwick
