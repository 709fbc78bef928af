// Path helpers shared by the scan, the walk, the runs and the logs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morwick::platform {

// The separator that stands between a folder path and a name: "/" on POSIX,
// "\" on Windows.
#ifdef _WIN32
inline constexpr char16_t kPathDelimiter = u'\\';
#else
inline constexpr char16_t kPathDelimiter = u'/';
#endif

// The folder path with kPathDelimiter appended when its last character is
// not one; an empty path becomes the delimiter alone. Only the last
// character is looked at.
std::u16string WithTrailingDelimiter(std::u16string path);

// The process's current folder, absolute; the delimiter alone when it
// cannot be read.
std::u16string CurrentFolder();

// The full path of the folder `text` names, as the window's folder picker
// gives it: absolute, no "." or ".." parts, no doubled delimiters, no
// trailing delimiter except a root's ("/", "C:\"). A relative `text`
// starts from `current_folder` (absolute). ".." takes away the part before
// it in the text, before any link is followed, on every system as Windows
// does; ".." above the root stays at the root. Works on the text alone.
// Windows: "/" is a delimiter too; "\x" is on the process's current drive
// and "C:x" under the current folder of drive C:, which Windows keeps; a
// UNC path stays one; a text the system cannot resolve comes back as given.
std::u16string FullFolderPath(const std::u16string& text, const std::u16string& current_folder);

// Where the file name of `path` starts: just after its last kPathDelimiter
// (on Windows also after a drive's ":"), or 0 when it has none. The folder
// part, delimiter included, is what comes before.
std::size_t FileNameStart(std::u16string_view path);

}  // namespace morwick::platform
