// Where Morwick and morwick-cli write their day logs when nothing else
// names a folder (morwick-cli: no --log-dir).
//
// Beside the program (TLogFile's own folder: LogFiles there) wherever the
// program's folder can be written: the Windows zip, a build tree, a copy in
// a folder of one's own. On POSIX an installed program (in a bin folder of
// an install, whose share/doc/morwick holds the README) run as root writes
// into /var/log/morwick, as does root wherever its program's folder cannot
// be written; a user whose program's folder cannot be written writes into
// the state folder of the XDG base directories, morwick/LogFiles below
// $XDG_STATE_HOME, or below ~/.local/state when that is unset or not an
// absolute path (the variables are the user's, and a relative one is
// ignored, as the XDG rules say). Folders made for it are the owner's
// alone. morwick-cli's undo --last reads the same folder.
#pragma once

#include <optional>
#include <string>

namespace morwick {

// What the choice depends on.
struct LogFolderFacts {
  std::u16string program_folder;         // the executable's folder, ending in "/"
  bool program_folder_writable = false;  // with the process's effective rights
  bool installed = false;                // see IsInstalledLayout
  bool root = false;
  std::optional<std::u16string> xdg_state_home;  // $XDG_STATE_HOME as given
  std::optional<std::u16string> home;            // $HOME as given
  std::u16string user_database_home;             // the user database's, "" when none
};

struct LogFolderChoice {
  // Nothing: TLogFile's folder beside the program. Else a path ending in
  // "/".
  std::optional<std::u16string> folder;
  // Whether the folders to be made for it are to be the owner's alone.
  bool make_private = false;
};

inline constexpr char16_t kRootLogFolder[] = u"/var/log/morwick/";

// The POSIX rule above. Pure.
LogFolderChoice ChooseLogFolder(const LogFolderFacts& facts);

// POSIX: whether `program_folder` (ending in "/") is the bin folder of an
// install: named bin, with share/doc/morwick beside it (what the install
// rules and the Debian package lay out, under any prefix).
bool IsInstalledLayout(const std::u16string& program_folder);

// The choice for this process: on Windows always beside the program; on
// POSIX ChooseLogFolder over the running program's facts.
LogFolderChoice DefaultLogFolder();

}  // namespace morwick
