// The survey reads each folder once, through one FolderHandle, in one pass
// that gives both the plain files and the hidden entries; it keeps counts
// and the first few paths of each kind, so its memory does not grow with
// the store. Paths are made only for what is kept or listed.
#include "cli/survey.h"

#include <chrono>
#include <cstdio>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/folder_args.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "platform/path.h"
#include "platform/text.h"
#include "transform/name_scheme.h"

namespace morwick::cli {
namespace {

constexpr std::array<std::string_view, kSurveyKindCount> kKindNames = {
    "transform", "lossy",        "transformed",    "foreign",
    "untouched", "hidden-files", "hidden-folders", "unreadable",
};

// What each kind's line in the text report says of it.
constexpr std::array<std::string_view, kSurveyKindCount> kKindWords = {
    "files a transform renames and a restore gives back",
    "files a transform renames whose restore gives another name",
    "files already transformed; a restore gives their names back",
    "files a restore renames that no transform made",
    "files neither run renames",
    "hidden files, not looked at",
    "hidden folders, not looked at, nor anything in them",
    "folders that could not be read",
};

std::size_t IndexOf(SurveyKind kind) { return static_cast<std::size_t>(kind); }

void Complain(const std::string& message) { WriteAll(kStderr, "morwick-cli: " + message + "\n"); }

// Counts into the report and keeps or hands on the paths that are wanted.
class Counter {
 public:
  Counter(SurveyReport& report, const SurveyHooks& hooks) : report_(report), hooks_(hooks) {}

  void Add(SurveyKind kind, const std::u16string& folder, std::u16string_view name) {
    SurveyReport::Tally& tally = report_.kinds[IndexOf(kind)];
    ++tally.count;
    const bool keep = tally.first.size() < SurveyReport::kFirstNames;
    const bool list = hooks_.list == kind && hooks_.listed;
    if (!keep && !list) return;
    path_.assign(folder).append(name);
    if (keep) tally.first.push_back(path_);
    if (list) hooks_.listed(path_);
  }

 private:
  SurveyReport& report_;
  const SurveyHooks& hooks_;
  std::u16string path_;
};

bool Stopping(const SurveyHooks& hooks) { return hooks.stop && hooks.stop(); }

// "1 file", "2 files".
std::string Counted(long long count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The bytes of `path` as the system stores it: POSIX the name bytes (the
// escapes of bytes that are not UTF-8 given back), Windows the UTF-16LE
// code units.
std::string NativeBytes(const std::u16string& path) {
#ifdef _WIN32
  std::string bytes;
  bytes.reserve(path.size() * 2);
  for (char16_t unit : path) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
#else
  return platform::ToNative(path);
#endif
}

std::u16string Hex(const std::string& bytes) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text.push_back(kDigits[value >> 4]);
    text.push_back(kDigits[value & 0x0F]);
  }
  return text;
}

// {"path": ...}, with "path_hex" when the path is no valid Unicode.
void WritePath(JsonWriter& json, const std::u16string& path) {
  json.BeginObject(JsonWriter::Layout::kOneLine);
  json.Key("path");
  if (!json.String(path)) {
    json.Key("path_hex");
    json.String(Hex(NativeBytes(path)));
  }
  json.EndObject();
}

}  // namespace

std::string_view SurveyKindName(SurveyKind kind) { return kKindNames[IndexOf(kind)]; }

std::optional<SurveyKind> SurveyKindNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    if (kKindNames[i] == name) return static_cast<SurveyKind>(i);
  }
  return std::nullopt;
}

std::string SurveyKindNames() {
  std::string names;
  for (std::string_view name : kKindNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

SurveyKind ClassifyFileName(const std::u16string& name) {
  if (PassesReverseTest(name)) {
    const std::u16string restored = RestoredFileName(name);
    return PassesForwardTest(restored) && GfCorvaneServerChangeFileExt(restored) == name
               ? SurveyKind::kTransformed
               : SurveyKind::kForeign;
  }
  if (PassesForwardTest(name)) {
    return RestoredFileName(GfCorvaneServerChangeFileExt(name)) == name ? SurveyKind::kTransform
                                                                        : SurveyKind::kLossy;
  }
  return SurveyKind::kUntouched;
}

FolderReader DiskFolderReader() {
  return [](const std::u16string& path, const std::optional<platform::FolderId>& listed,
            FolderListing& listing) {
    listing.files.clear();
    listing.hidden.clear();
    platform::FolderHandle folder(path);
    if (!folder.is_open()) {
      listing.trouble = ReadTrouble::kNotOpened;
    } else if (!listed || *listed != folder.Id()) {
      listing.trouble = ReadTrouble::kNotTheListed;
    } else if (folder.ListFiles(listing.files, &listing.hidden) !=
               platform::ListOutcome::kComplete) {
      listing.trouble = ReadTrouble::kCutShort;
    } else {
      listing.trouble = ReadTrouble::kNone;
    }
  };
}

long long SurveyReport::Files() const {
  long long files = 0;
  for (SurveyKind kind : {SurveyKind::kTransform, SurveyKind::kLossy, SurveyKind::kTransformed,
                          SurveyKind::kForeign, SurveyKind::kUntouched}) {
    files += (*this)[kind].count;
  }
  return files;
}

SurveyReport SurveyFolders(const TargetFolderList& folders, const FolderReader& read,
                           const SurveyHooks& hooks) {
  SurveyReport report;
  report.folders = folders.Count();
  Counter counter(report, hooks);
  FolderListing listing;
  for (int index = 0; index < report.folders && !report.stopped; ++index) {
    if (Stopping(hooks)) {
      report.stopped = true;
      break;
    }
    const std::u16string& listed = folders.At(index);
    const std::u16string folder = platform::WithTrailingDelimiter(listed);
    read(folder, folders.IdAt(index), listing);
    if (listing.trouble == ReadTrouble::kNone) {
      ++report.folders_read;
    } else {
      report.unreadable.push_back(UnreadableFolder{listed, listing.trouble});
      counter.Add(SurveyKind::kUnreadable, listed, u"");
    }
    for (const platform::HiddenEntry& entry : listing.hidden) {
      counter.Add(entry.directory ? SurveyKind::kHiddenFolder : SurveyKind::kHiddenFile, folder,
                  entry.name);
    }
    for (const std::u16string& name : listing.files) {
      const SurveyKind kind = ClassifyFileName(name);
      if (kind == SurveyKind::kForeign && PassesForwardTest(name)) ++report.foreign_forward;
      counter.Add(kind, folder, name);
      if (Stopping(hooks)) {
        report.stopped = true;
        break;
      }
    }
    if (!report.stopped && hooks.folder_done) hooks.folder_done(report);
  }
  return report;
}

std::string ReadTroubleText(ReadTrouble trouble) {
  switch (trouble) {
    case ReadTrouble::kNone:
      break;
    case ReadTrouble::kNotOpened:
      return "could not be opened";
    case ReadTrouble::kNotTheListed:
      return "no longer the folder that was listed (replaced since)";
    case ReadTrouble::kCutShort:
      return "its listing failed part way (the files read before are counted)";
  }
  return "read";
}

std::string SurveyText(const SurveyReport& report) {
  std::string text;
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    const auto kind = static_cast<SurveyKind>(i);
    const SurveyReport::Tally& tally = report[kind];
    char head[64];
    std::snprintf(head, sizeof head, "%-15s %10lld  ", std::string(kKindNames[i]).c_str(),
                  tally.count);
    text += head;
    text += kKindWords[i];
    if (kind == SurveyKind::kForeign && report.foreign_forward > 0) {
      text += " (" + std::to_string(report.foreign_forward) + " of them a transform renames too)";
    }
    text += "\n";
    for (std::size_t k = 0; k < tally.first.size(); ++k) {
      text += "  " + platform::ToNative(tally.first[k]);
      if (kind == SurveyKind::kUnreadable && k < report.unreadable.size()) {
        text += " (" + ReadTroubleText(report.unreadable[k].trouble) + ")";
      }
      text += "\n";
    }
    if (tally.count > static_cast<long long>(tally.first.size())) {
      text += "  ... and " +
              std::to_string(tally.count - static_cast<long long>(tally.first.size())) + " more\n";
    }
  }
  text += "total: " + Counted(report.Files(), "file", "files") + " in " +
          Counted(report.folders, "folder", "folders") + " (" +
          std::to_string(report.unreadable.size()) + " unreadable); not looked at: " +
          Counted(report[SurveyKind::kHiddenFile].count, "hidden file", "hidden files") + ", " +
          Counted(report[SurveyKind::kHiddenFolder].count, "hidden folder", "hidden folders");
  if (report.stopped) text += "; stopped before the end";
  text += "\n";
  return text;
}

std::string SurveyJson(const SurveyReport& report) {
  JsonWriter json;
  json.BeginObject();
  json.Key("folders");
  json.Number(report.folders);
  json.Key("folders_read");
  json.Number(report.folders_read);
  json.Key("files");
  json.Number(report.Files());
  json.Key("stopped");
  json.Bool(report.stopped);
  json.Key("kinds");
  json.BeginObject();
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    const auto kind = static_cast<SurveyKind>(i);
    json.Key(kKindNames[i]);
    json.BeginObject();
    json.Key("count");
    json.Number(report[kind].count);
    if (kind == SurveyKind::kForeign) {
      json.Key("transform_renames");
      json.Number(report.foreign_forward);
    }
    json.Key("first");
    json.BeginArray();
    for (const std::u16string& path : report[kind].first) WritePath(json, path);
    json.EndArray();
    json.EndObject();
  }
  json.EndObject();
  json.Key("unreadable_folders");
  json.BeginArray();
  for (const UnreadableFolder& folder : report.unreadable) {
    json.BeginObject(JsonWriter::Layout::kOneLine);
    json.Key("path");
    if (!json.String(folder.path)) {
      json.Key("path_hex");
      json.String(Hex(NativeBytes(folder.path)));
    }
    json.Key("reason");
    json.String(platform::FromUtf8(ReadTroubleText(folder.trouble)));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.Finish();
}

int RunSurvey(const CliOptions& options) {
  InstallStopSignals();
  const FolderArgs checked = CheckFolderArgs(options.folders);
  if (!checked.errors.empty()) {
    for (const std::string& error : checked.errors) Complain(error);
    return kExitUsage;
  }
  TargetFolderList folders;
  ListFolderTrees(checked.paths, folders);
  if (StopSignalled()) {
    Complain("stopped while listing the folders");
    return kExitStopped;
  }

  const bool out_terminal = IsTerminal(kStdout);
  LineOutput out(kStdout, out_terminal);
  std::optional<ProgressMeter> progress;
  if (IsTerminal(kStderr)) progress.emplace(kStderr, std::chrono::steady_clock::now());
  // A progress line and listed paths on one terminal: each path is written
  // where the progress line stood, which is drawn again below it.
  const bool progress_shares_out = progress && out_terminal;

  SurveyHooks hooks;
  std::string bytes;
  if (options.survey_list) {
    hooks.list = SurveyKindNamed(*options.survey_list);
    // Each path is converted into a buffer kept from path to path.
    hooks.listed = [&](const std::u16string& path) {
      if (progress_shares_out) progress->Erase();
      const std::size_t room = path.size() * platform::kMaxEncodedBytesPerUnit;
      if (bytes.size() < room) bytes.resize(room);
      out.WriteLine(std::string_view(bytes.data(), platform::PutNative(path, bytes.data())));
      if (progress_shares_out) progress->Redraw();
    };
  }
  hooks.stop = [] { return StopSignalled(); };
  if (progress) {
    hooks.folder_done = [&](const SurveyReport& report) {
      ProgressState state;
      state.folders_begun = report.folders_read + static_cast<int>(report.unreadable.size());
      state.folders_total = report.folders;
      state.files_handled = report.Files();
      progress->Tick(state);
    };
  }
  const SurveyReport report = SurveyFolders(folders, DiskFolderReader(), hooks);
  out.Flush();
  if (progress) progress->Erase();

  for (const UnreadableFolder& folder : report.unreadable) {
    Complain("cannot read the folder " + platform::ToNative(folder.path) + ": " +
             ReadTroubleText(folder.trouble));
  }
  if (!options.survey_list) {
    WriteAll(kStdout, options.survey_json ? SurveyJson(report) : SurveyText(report));
  }
  if (report.stopped) {
    Complain("stopped before the survey's end; the counts are those of the part surveyed");
    return kExitStopped;
  }
  return report.unreadable.empty() ? kExitDone : kExitFailures;
}

}  // namespace morwick::cli
