#include "cli/dry_run.h"

#include <unordered_set>

#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/folder_scan.h"
#include "transform/name_scheme.h"

namespace morwick::cli {
namespace {

// The names of one folder as the run would leave them so far.
class FolderNames {
 public:
  explicit FolderNames(const std::u16string& folder) : folder_(folder) {}

  bool Taken(const std::u16string& name) const {
    if (taken_.count(name) != 0) return true;
    if (freed_.count(name) != 0) return false;
    const std::u16string path = folder_ + name;
    return platform::FileExists(path) || platform::FolderExists(path);
  }

  void Move(const std::u16string& from, const std::u16string& to) {
    taken_.erase(from);
    freed_.insert(from);
    freed_.erase(to);
    taken_.insert(to);
  }

 private:
  const std::u16string& folder_;
  std::unordered_set<std::u16string> taken_;
  std::unordered_set<std::u16string> freed_;
};

bool Passes(RunDirection direction, const std::u16string& name) {
  return direction == RunDirection::kTransform ? PassesForwardTest(name) : PassesReverseTest(name);
}

std::u16string NewName(RunDirection direction, const std::u16string& name) {
  return direction == RunDirection::kTransform ? GfCorvaneServerChangeFileExt(name)
                                               : GfReverseCorvaneServerChangeFileExt(name);
}

void Print(LineOutput* out, const std::u16string& line) {
  if (out != nullptr) out->WriteLine(platform::ToNative(line));
}

// Returns false when a stop signal ended the folder early.
bool DryRunFolder(RunDirection direction, const std::u16string& folder, const FileNameList& files,
                  LineOutput* out, DryRunTally& tally) {
  FolderNames names(folder);
  for (const std::u16string& name : files) {
    if (!Passes(direction, name)) {
      Print(out, folder + name + u" - SKIP");
      ++tally.skipped;
    } else {
      std::u16string new_name = NewName(direction, name);
      if (names.Taken(new_name)) {
        Print(out, folder + name + u" -> " + new_name + u" - EXISTS");
        ++tally.would_fail;
      } else {
        Print(out, folder + name + u" -> " + new_name);
        names.Move(name, new_name);
        ++tally.would_move;
      }
    }
    if (StopSignalled()) return false;
  }
  return true;
}

}  // namespace

DryRunTally DryRun(RunDirection direction, const TargetFolderList& folders, LineOutput* out,
                   bool& stopped) {
  DryRunTally tally;
  FileNameList files;
  stopped = false;
  for (int i = 0; i < folders.Count(); ++i) {
    const std::u16string folder = platform::WithTrailingDelimiter(folders.At(i));
    GetFileList(folder, u"*.*", files);
    if (!DryRunFolder(direction, folder, files, out, tally) || StopSignalled()) {
      stopped = true;
      break;
    }
  }
  return tally;
}

}  // namespace morwick::cli
