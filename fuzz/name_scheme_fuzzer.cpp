// The name scheme over any UTF-16 name (the input's bytes as little-endian
// code units), against what its header and the survey's kinds say of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "transform/name_scheme.h"
#include "transform/survey.h"

namespace {

using morwick::CS_CORVANE_SERVER_FILE_SUFFIX;
using morwick::SurveyKind;

bool EndsWithMarker(std::u16string_view name) {
  return name.ends_with(CS_CORVANE_SERVER_FILE_SUFFIX);
}

void CheckExtension(const std::u16string& name) {
  const std::u16string_view extension = morwick::FileExtension(name);
  if (extension.empty()) return;
  FUZZ_CHECK(name.ends_with(extension));
  FUZZ_CHECK(extension[0] == u'.');
  FUZZ_CHECK(extension.find_first_of(u".\\:", 1) == std::u16string_view::npos);
}

void CheckForward(const std::u16string& name) {
  const bool passes = morwick::PassesForwardTest(name);
  FUZZ_CHECK(passes == (!morwick::FileExtension(name).empty() && !EndsWithMarker(name)));
  const std::u16string transformed = morwick::GfCorvaneServerChangeFileExt(name);
  if (!passes) {
    FUZZ_CHECK(transformed == name);
    return;
  }
  // stem + "^" + the extension without its dot + the marker.
  const std::u16string_view extension = morwick::FileExtension(name);
  const std::u16string_view stem =
      std::u16string_view(name).substr(0, name.size() - extension.size());
  FUZZ_CHECK(transformed == std::u16string(stem) + u"^" + std::u16string(extension.substr(1)) +
                                std::u16string(CS_CORVANE_SERVER_FILE_SUFFIX));
  // A transformed name is one a restore maps, and one no transform renames
  // again.
  FUZZ_CHECK(morwick::PassesReverseTest(transformed));
  FUZZ_CHECK(!morwick::PassesForwardTest(transformed));
  FUZZ_CHECK(morwick::GfCorvaneServerChangeFileExt(transformed) == transformed);
}

void CheckReverse(const std::u16string& name) {
  const bool passes = morwick::PassesReverseTest(name);
  FUZZ_CHECK(passes == (name.find(u'^') != std::u16string::npos &&
                        name.find(CS_CORVANE_SERVER_FILE_SUFFIX) != std::u16string::npos));
  const std::u16string restored = morwick::RestoredFileName(name);
  FUZZ_CHECK(morwick::GfReverseCorvaneServerChangeFileExt(name) == restored);
  if (!passes) {
    FUZZ_CHECK(restored == name);
    return;
  }
  // Split at the last "^", the first marker after it removed.
  const std::size_t separator = name.rfind(u'^');
  std::u16string rest = name.substr(separator + 1);
  const std::size_t marker = rest.find(CS_CORVANE_SERVER_FILE_SUFFIX);
  if (marker != std::u16string::npos) rest.erase(marker, CS_CORVANE_SERVER_FILE_SUFFIX.size());
  FUZZ_CHECK(restored == name.substr(0, separator) + u"." + rest);
}

// The survey's kinds: what a transform and a restore would do with the name.
void CheckKind(const std::u16string& name) {
  const SurveyKind kind = morwick::ClassifyFileName(name);
  const std::u16string transformed = morwick::GfCorvaneServerChangeFileExt(name);
  const std::u16string restored = morwick::RestoredFileName(name);
  // The reverse test comes first.
  if (morwick::PassesReverseTest(name)) {
    FUZZ_CHECK(kind == SurveyKind::kTransformed || kind == SurveyKind::kForeign);
  }
  switch (kind) {
    case SurveyKind::kTransform:  // renamed, and a restore gives the name back
      FUZZ_CHECK(transformed != name && morwick::RestoredFileName(transformed) == name);
      break;
    case SurveyKind::kLossy:  // renamed, but a restore gives another name
      FUZZ_CHECK(transformed != name && morwick::RestoredFileName(transformed) != name);
      break;
    case SurveyKind::kTransformed:  // a restore gives the name a transform makes back
      FUZZ_CHECK(restored != name && morwick::PassesForwardTest(restored) &&
                 morwick::GfCorvaneServerChangeFileExt(restored) == name);
      break;
    case SurveyKind::kForeign:  // a restore renames it, though no transform made it
      FUZZ_CHECK(restored != name && morwick::GfCorvaneServerChangeFileExt(restored) != name);
      break;
    case SurveyKind::kUntouched:  // neither run renames it
      FUZZ_CHECK(transformed == name && restored == name);
      break;
    default:
      FUZZ_CHECK(!"a file name's kind is one of the first five");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string name = morwick::fuzz::Utf16FromBytes(data, size);
  CheckExtension(name);
  CheckForward(name);
  CheckReverse(name);
  CheckKind(name);
  return 0;
}
