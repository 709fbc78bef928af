#include "transform/folder_scan.h"

#include <utility>

#include "platform/dir_enum.h"
#include "platform/path.h"

namespace morwick {

int GetFileList(const std::u16string& PathName, const std::u16string& FileType,
                FileNameList& FileList) {
  FileList.clear();
  // A folder that cannot be opened delivers no entry, and an error part way
  // ends the enumeration like its end: the list then holds what came before.
  platform::DirEnumerator entries(platform::WithTrailingDelimiter(PathName), FileType);
  platform::DirEntry entry;
  while (entries.Next(entry)) {
    if (entry.hidden || entry.directory) continue;  // "." and ".." are both
    FileList.push_back(std::move(entry.name));      // Next fills the name afresh
  }
  return static_cast<int>(FileList.size());
}

}  // namespace morwick
