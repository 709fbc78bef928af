// The scan runs once per folder of a run, over a list the run keeps from
// folder to folder: the names are written over the strings the list already
// holds, reusing their storage, and the list is cut to the names found at
// the end. What the list holds afterwards is exactly what clearing it and
// appending each name would leave.
#include "transform/folder_scan.h"

#include "platform/dir_enum.h"
#include "platform/path.h"

namespace morwick {

int GetFileList(const std::u16string& PathName, const std::u16string& FileType,
                FileNameList& FileList) {
  std::size_t listed = 0;
  try {
    // A folder that cannot be opened delivers no entry, and an error part
    // way ends the enumeration like its end: the list then holds what came
    // before.
    platform::DirEnumerator entries(platform::WithTrailingDelimiter(PathName), FileType);
    platform::DirEntry entry;
    while (entries.Next(entry)) {
      if (entry.hidden || entry.directory) continue;  // "." and ".." are both
      if (listed < FileList.size()) {
        FileList[listed].assign(entry.name);
      } else {
        FileList.push_back(entry.name);
      }
      ++listed;
    }
  } catch (...) {
    FileList.resize(listed);  // no name of an earlier folder stays behind
    throw;
  }
  FileList.resize(listed);
  return static_cast<int>(listed);
}

}  // namespace morwick
