// The scan runs once per folder of a run, over a list the run keeps from
// folder to folder: the names are written over the strings the list already
// holds, reusing their storage, and the list is cut to the names found at
// the end. What the list holds afterwards is exactly what clearing it and
// appending each name would leave.
#include "transform/folder_scan.h"

#include "platform/dir_enum.h"
#include "platform/name_list_filler.h"
#include "platform/path.h"

namespace morwick {

int GetFileList(const std::u16string& PathName, const std::u16string& FileType,
                FileNameList& FileList) {
  // On an exception part way the filler still cuts the list to the names
  // found, so no name of an earlier folder stays behind.
  platform::NameListFiller files(FileList);
  // A folder that cannot be opened delivers no entry, and an error part
  // way ends the enumeration like its end: the list then holds what came
  // before.
  platform::DirEnumerator entries(platform::WithTrailingDelimiter(PathName), FileType);
  platform::DirEntry entry;
  while (entries.Next(entry)) {
    if (entry.hidden || entry.directory) continue;  // "." and ".." are both
    files.Add(entry.name.begin(), entry.name.end());
  }
  return static_cast<int>(files.size());
}

}  // namespace morwick
