#include "transform/undo_scope.h"

#include <utility>

#include "platform/file_ops.h"
#include "platform/path.h"
#include "transform/folder_list.h"

namespace morwick {
namespace {

// Whether `path` is `folder` or lies below it; both end with the delimiter.
bool StartsWithFolder(const std::u16string& path, const std::u16string& folder) {
#ifdef _WIN32
  return FoldLetterCase(path).starts_with(FoldLetterCase(folder));
#else
  return path.starts_with(folder);
#endif
}

// `path` (below `named`, both with trailing delimiters) walked part by
// part from `named` without following a link.
ScopedFolder WalkBelow(const std::u16string& named, const std::u16string& path) {
  ScopedFolder scoped;
  std::u16string reached = named;
  std::optional<platform::FolderId> id = platform::GetFolderId(named);
  for (std::size_t at = named.size(); at < path.size();) {
    const std::size_t end = path.find(platform::kPathDelimiter, at);
    reached.append(path, at, end - at);
    id = platform::GetFolderIdNotFollowingLink(reached);
    if (!id) {
      scoped.verdict =
          platform::FolderExists(reached) ? ScopeVerdict::kThroughLink : ScopeVerdict::kMissing;
      return scoped;
    }
    reached.push_back(platform::kPathDelimiter);
    at = end + 1;
  }
  if (!id) {
    scoped.verdict = ScopeVerdict::kMissing;
    return scoped;
  }
  scoped.verdict = ScopeVerdict::kInside;
  scoped.path = path;
  scoped.id = id;
  return scoped;
}

// How telling a refusal is: a folder below a named one says more than one
// outside them all.
int Rank(ScopeVerdict verdict) {
  switch (verdict) {
    case ScopeVerdict::kInside:
      return 3;
    case ScopeVerdict::kThroughLink:
      return 2;
    case ScopeVerdict::kMissing:
      return 1;
    case ScopeVerdict::kOutside:
      return 0;
  }
  return 0;
}

}  // namespace

std::string ScopeVerdictText(ScopeVerdict verdict) {
  switch (verdict) {
    case ScopeVerdict::kInside:
      return "";
    case ScopeVerdict::kOutside:
      return "outside the folders named";
    case ScopeVerdict::kThroughLink:
      return "reached through a link";
    case ScopeVerdict::kMissing:
      return "the folder is not there";
  }
  return "refused";
}

UndoScope::UndoScope(std::vector<std::u16string> named) {
  for (std::u16string& folder : named) {
    named_.push_back(platform::WithTrailingDelimiter(std::move(folder)));
  }
}

ScopedFolder UndoScope::Judge(const std::u16string& recorded) const {
  ScopedFolder best;
  if (recorded.empty()) return best;
  const std::u16string full = platform::WithTrailingDelimiter(
      platform::FullFolderPath(recorded, platform::CurrentFolder()));
  for (const std::u16string& named : named_) {
    if (!StartsWithFolder(full, named)) continue;
    // The walk starts from the named folder's own spelling.
    ScopedFolder scoped = WalkBelow(named, named + full.substr(named.size()));
    if (Rank(scoped.verdict) > Rank(best.verdict)) best = std::move(scoped);
    if (best.verdict == ScopeVerdict::kInside) break;
  }
  return best;
}

}  // namespace morwick
