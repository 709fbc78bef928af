// The FOLDER arguments: each becomes the full path that the window's folder
// picker would return for it (absolute, no trailing delimiter except for the
// root, no "." components, no doubled delimiters), and must name an existing
// folder. POSIX keeps ".." and links as written; Windows resolves ".." in the
// text, as Windows itself does, and takes drive letters, UNC names and "/".
// Pure apart from reading the current folder(s) and testing the paths.
#pragma once

#include <string>
#include <vector>

namespace morwick::cli {

struct FolderArgs {
  std::vector<std::u16string> paths;  // in the order given
  std::vector<std::string> errors;    // one message per bad argument, naming it
};

// `current_folder` is the absolute folder that relative arguments start from.
// Windows: "\x" and "C:x" start from the process's current drive and the
// current folder of drive C:, which Windows keeps.
std::u16string PickedFolderPath(const std::string& arg, const std::u16string& current_folder);

// Checks every argument before any is used.
FolderArgs CheckFolderArgs(const std::vector<std::string>& args);

}  // namespace morwick::cli
