// The name scheme works on UTF-16 code units throughout: positions, lengths
// and comparisons are those of the server's format, so a surrogate pair is two
// characters here and nothing is folded or normalised.
#include "transform/name_scheme.h"

#include <exception>

#include "log/log_file.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morwick {
namespace {

constexpr std::u16string_view kExtensionDelimiters = u".\\:";
constexpr char16_t kSeparator = u'^';

// The last `count` characters of `name`, or the whole name when it is shorter.
std::u16string_view LastCharacters(std::u16string_view name, std::size_t count) {
  return name.size() < count ? name : name.substr(name.size() - count);
}

// The restore writes this record for every file it handles: the format is
// made once, and the arguments go straight into their list (a braced list
// would build each one and then copy it).
void WriteMappingRecord(TLogFile& log, const std::u16string& from, const std::u16string& to) {
  static const std::u16string kNoFunctionName;
  static const std::u16string kMappingFormat = u"[%s] > {%s]";
  FormatArgs args;
  args.reserve(2);
  args.emplace_back(from);
  args.emplace_back(to);
  log.Write(kNoFunctionName, kMappingFormat, args, lgInfomation);
}

}  // namespace

std::u16string_view FileExtension(std::u16string_view name) {
  const std::size_t last = name.find_last_of(kExtensionDelimiters);
  if (last == std::u16string_view::npos || name[last] != u'.') return {};
  return name.substr(last);
}

bool PassesForwardTest(std::u16string_view name) {
  return !FileExtension(name).empty() &&
         LastCharacters(name, CS_CORVANE_SERVER_FILE_SUFFIX.size()) !=
             CS_CORVANE_SERVER_FILE_SUFFIX;
}

std::u16string GfCorvaneServerChangeFileExt(const std::u16string& OrgFileName) {
  if (!PassesForwardTest(OrgFileName)) return OrgFileName;
  const std::u16string_view FileExt = FileExtension(OrgFileName);
  std::u16string NewExt(FileExt);
  for (char16_t& unit : NewExt) {
    if (unit == u'.') unit = kSeparator;
  }
  NewExt += CS_CORVANE_SERVER_FILE_SUFFIX;
  const std::size_t stem_length = OrgFileName.size() - FileExt.size();
  return OrgFileName.substr(0, stem_length) + NewExt;
}

bool PassesReverseTest(std::u16string_view name) {
  return name.find(kSeparator) != std::u16string_view::npos &&
         name.find(CS_CORVANE_SERVER_FILE_SUFFIX) != std::u16string_view::npos;
}

std::u16string RestoredFileName(const std::u16string& name) {
  if (!PassesReverseTest(name)) return name;
  const std::size_t separator = name.rfind(kSeparator);
  const std::u16string FileName = name.substr(0, separator);
  std::u16string NewExt = name.substr(separator + 1);
  const std::size_t marker = NewExt.find(CS_CORVANE_SERVER_FILE_SUFFIX);
  if (marker != std::u16string::npos) NewExt.erase(marker, CS_CORVANE_SERVER_FILE_SUFFIX.size());
  return FileName + u'.' + NewExt;
}

std::u16string GfReverseCorvaneServerChangeFileExt(const std::u16string& AFileName, TLogFile* log) {
  // Set before the guarded part, so that it holds whatever is raised below.
  std::u16string result = AFileName;
  try {
    if (PassesReverseTest(AFileName)) {
      result = RestoredFileName(AFileName);
      if (log != nullptr) WriteMappingRecord(*log, AFileName, result);
    }
  } catch (const Exception& error) {
    if (log != nullptr) log->Write(u"", error.Message(), lgError);
  } catch (const std::exception& error) {
    if (log != nullptr) log->Write(u"", platform::FromUtf8(error.what()), lgError);
  } catch (...) {
    if (log != nullptr) log->Write(u"", u"Unknown exception while restoring a file name", lgError);
  }
  return result;
}

}  // namespace morwick
