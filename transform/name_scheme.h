// The transformed-name scheme of the Corvane server: report.docx <->
// report^docxcv++. Pure functions of one file name (no folder part), exact
// code-unit comparisons, no case folding. The format is the server's own and
// never changes.
#pragma once

#include <string>
#include <string_view>

namespace morwick {

class TLogFile;

inline constexpr std::u16string_view CS_CORVANE_SERVER_FILE_SUFFIX = u"cv++";

// The extension of `name`: from the last of ".", "\" and ":" to the end when
// that character is "."; otherwise empty.
std::u16string_view FileExtension(std::u16string_view name);

// Forward test: `name` has an extension and does not end with the marker.
bool PassesForwardTest(std::u16string_view name);
// stem + "^" + extension without its dot + marker. Only for names that pass
// the forward test; any other name is returned unchanged.
std::u16string GfCorvaneServerChangeFileExt(const std::u16string& OrgFileName);

// Reverse test: `name` contains "^" and contains the marker.
bool PassesReverseTest(std::u16string_view name);
// The restored name (split at the last "^", first marker after it removed),
// or `name` unchanged when it fails the reverse test. Pure.
std::u16string RestoredFileName(const std::u16string& name);

// The same two names written into `out`, whose storage is reused from call
// to call, for callers that make names for every file of a folder.
void ChangeFileExtInto(std::u16string_view name, std::u16string& out);
void RestoreFileNameInto(std::u16string_view name, std::u16string& out);

// The restore run's reverse mapping: RestoredFileName, and, when `log` is
// given, the record "[%s] > {%s]" of each mapped name in it. Never lets an
// exception out: one raised inside is recorded in `log` and the name given
// (or the restored name, if already made) is returned.
std::u16string GfReverseCorvaneServerChangeFileExt(const std::u16string& AFileName,
                                                   TLogFile* log = nullptr);

}  // namespace morwick
