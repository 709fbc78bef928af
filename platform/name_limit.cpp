#include "platform/name_limit.h"

#include <string>

#include "platform/long_path.h"
#include "platform/text.h"

namespace morwick::platform {

#ifdef _WIN32
bool NameTooLong(std::u16string_view folder, std::u16string_view name) {
  if (name.size() > kMostNameUnits) return true;
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(u'\\');
  path.append(name);
  // The extended form is at most a few units longer than the path: only a
  // path near the limit is converted.
  return path.size() + 8 > kMostPathUnits && ExtendedLengthPath(path).size() > kMostPathUnits;
}
#else
bool NameTooLong(std::u16string_view, std::u16string_view name) {
  // Short names cannot be too long whatever their characters.
  if (name.size() * kMaxEncodedBytesPerUnit <= kMostNameBytes) return false;
  return ToNative(name).size() > kMostNameBytes;
}
#endif

}  // namespace morwick::platform
