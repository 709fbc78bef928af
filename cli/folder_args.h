// The FOLDER arguments: each becomes the full path that the window's folder
// picker would return for it (absolute, no trailing delimiter except for the
// root, no "." or ".." components, no doubled delimiters), and must name an
// existing folder. Windows takes drive letters, UNC names and "/" too.
//
// ".." is resolved in the text, on every system as Windows itself does:
// it takes away the part before it, before any link is followed. So
// "link/.." is the folder that holds the link, not the parent of the folder
// the link leads to (which the system would give for the same path); and
// ".." above the root stays at the root. Links themselves stay as written.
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
