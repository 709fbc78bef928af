// The extended-length form of a Windows path ("\\?\D:\store\...",
// "\\?\UNC\server\share\..."), in which Win32 file calls take paths of up to
// 32,767 characters instead of MAX_PATH (260). Windows parses nothing in that
// form, so the conversion does what its own path parsing would have done:
// "/" becomes "\", doubled delimiters and "." drop out, ".." takes the part
// before it away (never the drive or the share). It keeps trailing dots and
// spaces in names, which the plain form would strip: a name listed in a
// folder is then acted on as it was listed.
//
// Paths that are not full (relative, "\rooted", "D:relative"), and paths
// already in a device or extended form, come back as they are. Pure text
// work: it compiles and is tested on every system, and is used by the Win32
// implementations only.
#pragma once

#include <string>
#include <string_view>

namespace morwick::platform {

std::u16string ExtendedLengthPath(std::u16string_view path);

}  // namespace morwick::platform
