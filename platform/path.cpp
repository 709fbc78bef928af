#include "platform/path.h"

namespace morwick::platform {

std::u16string WithTrailingDelimiter(std::u16string path) {
  if (path.empty() || path.back() != kPathDelimiter) path.push_back(kPathDelimiter);
  return path;
}

}  // namespace morwick::platform
