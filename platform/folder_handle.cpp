// The parts of the folder handle that are the same on every system.
#include "platform/folder_handle.h"

namespace morwick::platform {

// Maps each move result to a fixed phrase and supplies the short form of the folder listing.
std::u16string_view MoveErrorText(MoveError error) {
  switch (error) {
    case MoveError::kNone:
      return u"moved";
    case MoveError::kTargetExists:
      return u"target exists";
    case MoveError::kSourceMissing:
      return u"source missing";
    case MoveError::kInUse:
      return u"in use by another program";
    case MoveError::kDenied:
      return u"access denied";
    case MoveError::kFolderNotOpen:
      return u"folder not open";
    case MoveError::kInvalidName:
      return u"invalid name";
    case MoveError::kNameTooLong:
      return u"name too long";
    case MoveError::kNoSpace:
      return u"no space left";
    case MoveError::kOther:
      // With no default label, compilers can warn about an enumerator left out here.
      break;
  }
  return u"system error";
}

ListOutcome FolderHandle::ListFiles(std::vector<std::u16string>& names) {
  // The explicit nullptr picks the longer overload; passing names alone would call this same
  // function without end.
  return ListFiles(names, nullptr);
}

}  // namespace morwick::platform
