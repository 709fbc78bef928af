// The name scheme works on UTF-16 code units throughout: positions, lengths
// and comparisons are those of the server's format, so a surrogate pair is two
// characters here and nothing is folded or normalised.
#include "transform/name_scheme.h"

#include "log/log_file.h"
#include "platform/error.h"

namespace morwick {
namespace {

constexpr char16_t kSeparator = u'^';

// The last `count` characters of `name`, or the whole name when it is shorter.
std::u16string_view LastCharacters(std::u16string_view name, std::size_t count) {
  return name.size() < count ? name : name.substr(name.size() - count);
}

// The restored name of a name that passes the reverse test, made in one
// piece: the characters before the last "^", ".", then the rest without the
// first marker in it.
void RestoreNameInto(std::u16string_view name, std::u16string& restored) {
  const std::size_t separator = name.rfind(kSeparator);
  const std::u16string_view stem = name.substr(0, separator);
  const std::u16string_view extension = name.substr(separator + 1);
  const std::size_t marker = extension.find(CS_CORVANE_SERVER_FILE_SUFFIX);
  restored.reserve(name.size());
  restored.assign(stem).append(1, u'.');
  if (marker == std::u16string_view::npos) {
    restored.append(extension);
    return;
  }
  restored.append(extension.substr(0, marker))
      .append(extension.substr(marker + CS_CORVANE_SERVER_FILE_SUFFIX.size()));
}

std::u16string RestoreName(std::u16string_view name) {
  std::u16string restored;
  RestoreNameInto(name, restored);
  return restored;
}

// The restore writes this record for every file it handles: the format is
// made once, and the two names are borrowed in a braced list, so that the
// record costs no allocation.
void WriteMappingRecord(TLogFile& log, const std::u16string& from, const std::u16string& to) {
  static const std::u16string kNoFunctionName;
  static const std::u16string kMappingFormat = u"[%s] > {%s]";
  log.Write(kNoFunctionName, kMappingFormat, {FormatArg::Borrowed(from), FormatArg::Borrowed(to)},
            lgInfomation);
}

}  // namespace

// Every file of a run is asked this, some of them several times: one pass
// from the end, where find_last_of would search the delimiters for each
// character.
std::u16string_view FileExtension(std::u16string_view name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    const char16_t c = name[i];
    if (c == u'.') return name.substr(i);
    // The other delimiters an extension ends at: a folder's and a drive's.
    if (c == u'\\' || c == u':') return {};
  }
  return {};
}

namespace {

// The forward test, given the name's extension.
bool PassesForwardTest(std::u16string_view name, std::u16string_view extension) {
  return !extension.empty() && LastCharacters(name, CS_CORVANE_SERVER_FILE_SUFFIX.size()) !=
                                   CS_CORVANE_SERVER_FILE_SUFFIX;
}

}  // namespace

bool PassesForwardTest(std::u16string_view name) {
  return PassesForwardTest(name, FileExtension(name));
}

std::u16string GfCorvaneServerChangeFileExt(const std::u16string& OrgFileName) {
  std::u16string NewFileName;
  ChangeFileExtInto(OrgFileName, NewFileName);
  return NewFileName;
}

void ChangeFileExtInto(std::u16string_view name, std::u16string& out) {
  const std::u16string_view extension = FileExtension(name);
  if (!PassesForwardTest(name, extension)) {
    out.assign(name);
    return;
  }
  const std::size_t stem_length = name.size() - extension.size();
  out.reserve(name.size() + CS_CORVANE_SERVER_FILE_SUFFIX.size());
  out.assign(name.substr(0, stem_length)).append(extension);
  // The extension's dots (its leading one) become the separator.
  for (std::size_t i = stem_length; i < out.size(); ++i) {
    if (out[i] == u'.') out[i] = kSeparator;
  }
  out.append(CS_CORVANE_SERVER_FILE_SUFFIX);
}

bool PassesReverseTest(std::u16string_view name) {
  return name.find(kSeparator) != std::u16string_view::npos &&
         name.find(CS_CORVANE_SERVER_FILE_SUFFIX) != std::u16string_view::npos;
}

std::u16string RestoredFileName(const std::u16string& name) {
  std::u16string restored;
  RestoreFileNameInto(name, restored);
  return restored;
}

void RestoreFileNameInto(std::u16string_view name, std::u16string& out) {
  if (PassesReverseTest(name)) {
    RestoreNameInto(name, out);
  } else {
    out.assign(name);
  }
}

std::u16string GfReverseCorvaneServerChangeFileExt(const std::u16string& AFileName, TLogFile* log) {
  // The result is AFileName until the restored name is made; the two are
  // kept apart only so that the given name is not copied first.
  std::u16string restored;
  bool mapped = false;
  try {
    if (PassesReverseTest(AFileName)) {
      restored = RestoreName(AFileName);
      mapped = true;
      if (log != nullptr) WriteMappingRecord(*log, AFileName, restored);
    }
  } catch (...) {
    if (log != nullptr) {
      log->Write(u"", CurrentExceptionMessage(u"Unknown exception while restoring a file name"),
                 lgError);
    }
  }
  if (mapped) return restored;
  return AFileName;
}

}  // namespace morwick
