#include "platform/long_path.h"

#include <vector>

namespace morwick::platform {
namespace {

bool IsDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "\\?\", "\\.\" and "\??\" already name the object without parsing.
bool IsDeviceOrExtended(std::u16string_view path) {
  return path.size() >= 4 && IsDelimiter(path[0]) &&
         (IsDelimiter(path[1]) || path[1] == u'?') && (path[2] == u'?' || path[2] == u'.') &&
         IsDelimiter(path[3]);
}

// The parts of `rest` between delimiters, with "." and empty parts dropped
// and each ".." taking the part before it away.
std::vector<std::u16string_view> NormalParts(std::u16string_view rest) {
  std::vector<std::u16string_view> parts;
  std::size_t begin = 0;
  while (begin <= rest.size()) {
    std::size_t end = begin;
    while (end < rest.size() && !IsDelimiter(rest[end])) ++end;
    const std::u16string_view part = rest.substr(begin, end - begin);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  return parts;
}

// `root` followed by the normal parts of `rest`, "\" between them; a
// delimiter at the end of `rest` stays at the end.
std::u16string Join(std::u16string root, std::u16string_view rest) {
  const std::vector<std::u16string_view> parts = NormalParts(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) root.push_back(u'\\');
    root.append(parts[i]);
  }
  if (!parts.empty() && !rest.empty() && IsDelimiter(rest.back())) root.push_back(u'\\');
  return root;
}

}  // namespace

std::u16string ExtendedLengthPath(std::u16string_view path) {
  if (IsDeviceOrExtended(path)) return std::u16string(path);
  // "D:\..." names a full path on a drive.
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsDelimiter(path[2])) {
    return Join(u"\\\\?\\" + std::u16string(path.substr(0, 2)) + u"\\", path.substr(3));
  }
  // "\\server\share\..." names a full path on a share; server and share must
  // both be there.
  if (path.size() >= 3 && IsDelimiter(path[0]) && IsDelimiter(path[1]) && !IsDelimiter(path[2])) {
    const std::u16string_view rest = path.substr(2);
    std::size_t server_end = 0;
    while (server_end < rest.size() && !IsDelimiter(rest[server_end])) ++server_end;
    std::size_t share_end = server_end + 1;
    while (share_end < rest.size() && !IsDelimiter(rest[share_end])) ++share_end;
    if (server_end + 1 >= rest.size() || share_end == server_end + 1) return std::u16string(path);
    std::u16string root = u"\\\\?\\UNC\\";
    root.append(rest.substr(0, server_end)).push_back(u'\\');
    root.append(rest.substr(server_end + 1, share_end - server_end - 1));
    const std::u16string_view below = share_end < rest.size() ? rest.substr(share_end + 1) : u"";
    if (share_end < rest.size()) root.push_back(u'\\');
    return Join(std::move(root), below);
  }
  return std::u16string(path);
}

}  // namespace morwick::platform
