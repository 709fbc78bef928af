// The folder scan: the plain files that lie directly in one folder.
#pragma once

#include <string>
#include <vector>

namespace morwick {

using FileNameList = std::vector<std::u16string>;

// Empties `FileList`, then appends the name of every entry of `PathName`
// (with or without trailing delimiter) matching `FileType` that is neither
// hidden nor a directory, in the file system's order. "." and ".." never
// appear. Returns the number of names listed. A folder that cannot be opened
// gives 0 and an empty list, silently; an error part way keeps what was
// listed.
int GetFileList(const std::u16string& PathName, const std::u16string& FileType,
                FileNameList& FileList);

}  // namespace morwick
