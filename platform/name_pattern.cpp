#include "platform/name_pattern.h"

namespace morwick::platform {

bool MatchesNamePattern(std::u16string_view name, std::u16string_view pattern) {
  if (pattern == u"*.*") return true;
  // Greedy scan that backtracks only to the last "*": linear in practice and
  // never worse than name length times pattern length.
  std::size_t n = 0, p = 0;
  std::size_t star = std::u16string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      star_name = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace morwick::platform
