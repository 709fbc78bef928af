// The no-replace move where renameat2(RENAME_NOREPLACE) is refused: link(2)
// the new name (which fails when it exists), then unlink(2) the old one. When
// the old name cannot go, the new one is taken back, so a failure leaves both
// names as they were. Byte paths; thread-safe.
#pragma once

#include <string>

namespace morwick::platform {

bool MoveByLink(const std::string& from, const std::string& to);

}  // namespace morwick::platform
