// folder_list_bench: the cost of adding a large tree to the folder list
// against a walk of the same tree that keeps the same paths but makes no
// duplicate test.
//   folder_list_bench list DIR   AddFolderTree into an empty TargetFolderList
//   folder_list_bench walk DIR   the same depth-first walk over the same
//                                enumeration, paths appended to a vector
// Prints "folders N seconds S maxrss_kb K" on standard output.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dir_enum.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/folder_list.h"

namespace {

using morwick::platform::DirEntry;
using morwick::platform::DirEnumerator;

void Walk(const std::u16string& folder, std::vector<std::u16string>& paths) {
  const std::u16string prefix = morwick::platform::WithTrailingDelimiter(folder);
  DirEnumerator entries(prefix, u"*.*");
  if (!entries.is_open()) return;
  DirEntry entry;
  while (entries.Next(entry)) {
    if (!entry.directory || entry.hidden || entry.name == u"." || entry.name == u"..") continue;
    paths.push_back(prefix + entry.name);
    Walk(paths.back(), paths);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "walk") != 0)) {
    std::fprintf(stderr, "usage: folder_list_bench list|walk DIR\n");
    return 2;
  }
  const std::u16string top = morwick::platform::FromNative(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  long count = 0;
  if (std::strcmp(argv[1], "list") == 0) {
    morwick::TargetFolderList list;
    morwick::AddFolderTree(list, top);
    count = list.Count();
  } else {
    std::vector<std::u16string> paths{top};
    Walk(top, paths);
    count = static_cast<long>(paths.size());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("folders %ld seconds %.6f maxrss_kb %ld\n", count, seconds, usage.ru_maxrss);
  return 0;
}
