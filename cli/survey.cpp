// The survey's reports: what transform/survey.h counted, as text for a
// person (in the tool's language), as JSON and as lists for a program
// (keys and kind names as they are in every language).
#include "cli/survey.h"

#include <chrono>
#include <cstdio>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/folder_args.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "platform/path.h"
#include "platform/text.h"

namespace morwick::cli {
namespace {

// What each kind's line in the text report says of it.
constexpr std::array<Msg, kSurveyKindCount> kKindWords = {
    Msg::kKindTransform,      Msg::kKindLossy,        Msg::kKindTransformed,   Msg::kKindForeign,
    Msg::kKindUntouched,      Msg::kKindHiddenFiles,  Msg::kKindHiddenFolders, Msg::kKindUnreadable,
    Msg::kKindTransformFails, Msg::kKindRestoreFails,
};

// The reasons a report names, each with its key and its count's words;
// every other reason counts as "other".
struct TroubleName {
  // The value that is looked up; a MoveTrouble without a row of its own is reported under the last
  // row.
  MoveTrouble reason;
  std::string_view key;
  Msg words;
  Msg count_words;
};
// The row order is the order of the reasons in the text and JSON reports. The "other" row must
// stay last, because NameOf falls back to the last row.
constexpr TroubleName kTroubleNames[] = {
    {MoveTrouble::kTargetExists, "taken", Msg::kReasonTaken, Msg::kReasonCountTaken},
    {MoveTrouble::kNameTooLong, "too-long", Msg::kReasonTooLong, Msg::kReasonCountTooLong},
    {MoveTrouble::kDenied, "not-writable", Msg::kReasonNotWritable, Msg::kReasonCountNotWritable},
    {MoveTrouble::kInUse, "in-use", Msg::kReasonInUse, Msg::kReasonCountInUse},
    {MoveTrouble::kOther, "other", Msg::kReasonOther, Msg::kReasonCountOther},
};

// Returns a reference into the table itself, not a copy, since ReasonCounts works out the row's
// index from its address. A reason without a row, such as kInvalidName, gets the "other" row.
const TroubleName& NameOf(MoveTrouble reason) {
  for (const TroubleName& name : kTroubleNames) {
    if (name.reason == reason) return name;
  }
  return kTroubleNames[std::size(kTroubleNames) - 1];
}

// The counts of a run's failing moves by the reasons a report names.
std::array<long long, std::size(kTroubleNames)> ReasonCounts(const SurveyReport::RunCounts& run) {
  std::array<long long, std::size(kTroubleNames)> counts{};
  for (std::size_t i = 0; i < kMoveTroubleCount; ++i) {
    const TroubleName& name = NameOf(static_cast<MoveTrouble>(i));
    // The distance from the table's start is the row number, so kNameTooLong adds to slot 1. It
    // has to add, not assign, as several reasons can share the "other" slot.
    counts[static_cast<std::size_t>(&name - kTroubleNames)] += run.fail_reasons[i];
  }
  return counts;
}

// "new name taken 2, in use 1": the reasons that occur, with their counts.
std::string ReasonsText(const SurveyReport::RunCounts& run) {
  const auto counts = ReasonCounts(run);
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Reasons that did not occur are left out here, while WriteKind writes them with a zero.
    if (counts[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += Text(kTroubleNames[i].count_words, {std::to_string(counts[i])});
  }
  return text;
}

std::size_t IndexOf(SurveyKind kind) { return static_cast<std::size_t>(kind); }

// Messages go to standard error, so that a JSON report or a list on standard output holds nothing
// else.
void Complain(const std::string& message) { WriteAll(kStderr, "morwick-cli: " + message + "\n"); }

// "1 file", "2 files".
std::string Counted(long long count, Msg singular, Msg plural) {
  // Only exactly 1 takes the singular; 0 takes the plural, as in "0 files".
  return Text(count == 1 ? singular : plural, {std::to_string(count)});
}

// The run whose failing moves `kind` counts; nothing for the other kinds.
std::optional<RunDirection> FailsOf(SurveyKind kind) {
  if (kind == SurveyKind::kTransformFails) return RunDirection::kTransform;
  if (kind == SurveyKind::kRestoreFails) return RunDirection::kRestore;
  return std::nullopt;
}

// The bytes of `path` as the system stores it: POSIX the name bytes (the
// escapes of bytes that are not UTF-8 given back), Windows the UTF-16LE
// code units.
std::string NativeBytes(const std::u16string& path) {
#ifdef _WIN32
  std::string bytes;
  bytes.reserve(path.size() * 2);
  for (char16_t unit : path) {
    // Low byte first: the units of "a" and U+DCFF become 61 00 ff dc.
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
    // char may be signed; without the cast a byte such as 0xFF would be negative and index before
    // the start of kDigits.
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
  // String writes its value even when it returns false, with U+FFFD in place of what is not valid,
  // so "path" is present either way and the hex key only adds the exact form.
  if (!json.String(path)) {
    json.Key("path_hex");
    json.String(Hex(NativeBytes(path)));
  }
  json.EndObject();
}

// {"path": ..., "new_name": ..., "reason": ...}, each text that is no
// valid Unicode given in hex beside it.
void WriteFailingMove(JsonWriter& json, const FailingMove& move) {
  json.BeginObject(JsonWriter::Layout::kOneLine);
  json.Key("path");
  if (!json.String(move.path)) {
    json.Key("path_hex");
    json.String(Hex(NativeBytes(move.path)));
  }
  json.Key("new_name");
  if (!json.String(move.new_name)) {
    json.Key("new_name_hex");
    json.String(Hex(NativeBytes(move.new_name)));
  }
  json.Key("reason");
  json.String(platform::FromUtf8(std::string(MoveTroubleKey(move.reason))));
  json.EndObject();
}

void WriteKind(JsonWriter& json, const SurveyReport& report, SurveyKind kind) {
  json.BeginObject();
  json.Key("count");
  json.Number(report[kind].count);
  if (kind == SurveyKind::kForeign) {
    json.Key("transform_renames");
    json.Number(report.foreign_forward);
  }
  const std::optional<RunDirection> fails = FailsOf(kind);
  if (fails) {
    json.Key("reasons");
    json.BeginObject(JsonWriter::Layout::kOneLine);
    // Every reason key is written, with 0 where nothing failed for it, so a reader finds the same
    // keys in each report.
    const auto counts = ReasonCounts(report.Run(*fails));
    for (std::size_t i = 0; i < counts.size(); ++i) {
      json.Key(kTroubleNames[i].key);
      json.Number(counts[i]);
    }
    json.EndObject();
  }
  json.Key("first");
  json.BeginArray();
  // A fails kind takes its entries from the run's first_fails, not from the tally's paths, because
  // only those carry the new name and the reason. With no entries "first" is still written, as an
  // empty array.
  if (fails) {
    for (const FailingMove& move : report.Run(*fails).first_fails) WriteFailingMove(json, move);
  } else {
    for (const std::u16string& path : report[kind].first) WritePath(json, path);
  }
  json.EndArray();
  json.EndObject();
}

Msg FolderTroubleWords(const UnreadableFolder& folder) {
  // partly_read matters only for kNotRead: it tells a folder whose reading broke off from one that
  // never opened. Any other trouble has the same words whatever the flag says.
  if (folder.trouble != FolderTrouble::kNotRead) return Msg::kNotTheListed;
  return folder.partly_read ? Msg::kCutShort : Msg::kNotOpened;
}

// One kind's lines of the text report.
std::string KindText(const SurveyReport& report, SurveyKind kind) {
  const std::size_t i = IndexOf(kind);
  const SurveyReport::Tally& tally = report[kind];
  const std::optional<RunDirection> fails = FailsOf(kind);
  char head[64];
  // The name is padded to 15 columns, the length of "transform-fails", and the count to 10, so the
  // words line up. Even a 20-character count makes 38 characters, which fits in head. The
  // std::string gives %s the terminating null that a string_view does not promise.
  std::snprintf(head, sizeof head, "%-15s %10lld  ", std::string(SurveyKindName(kind)).c_str(),
                tally.count);
  std::string text = head + Text(kKindWords[i]);
  if (kind == SurveyKind::kForeign && report.foreign_forward > 0) {
    text += Text(Msg::kForeignForward, {std::to_string(report.foreign_forward)});
  }
  // The test for a count above 0 keeps an empty "()" off the line of a kind without failures.
  if (fails && tally.count > 0) text += " (" + ReasonsText(report.Run(*fails)) + ")";
  text += "\n";
  for (std::size_t k = 0; k < tally.first.size(); ++k) {
    text += "  " + platform::ToNative(tally.first[k]);
    // The k-th path is matched with the k-th unreadable folder by position alone, so both lists
    // must be in the same order. The bound covers a report whose lists differ in length; the path
    // then stands without a reason.
    if (kind == SurveyKind::kUnreadable && k < report.unreadable.size()) {
      text += " (" + FolderTroubleText(report.unreadable[k]) + ")";
    }
    // Matched by position in the same way: first_fails[k] must be the move of tally.first[k].
    if (fails && k < report.Run(*fails).first_fails.size()) {
      const FailingMove& move = report.Run(*fails).first_fails[k];
      text +=
          " -> " + platform::ToNative(move.new_name) + " (" + MoveTroubleText(move.reason) + ")";
    }
    text += "\n";
  }
  // The count covers all paths, the list only the first ones: a count of 7 with 5 paths kept gives
  // "... and 2 more".
  if (tally.count > static_cast<long long>(tally.first.size())) {
    text += Text(Msg::kAndMore,
                 {std::to_string(tally.count - static_cast<long long>(tally.first.size()))}) +
            "\n";
  }
  return text;
}

}  // namespace

std::string FolderTroubleText(const UnreadableFolder& folder) {
  return Text(FolderTroubleWords(folder));
}

std::string MoveTroubleText(MoveTrouble reason) { return Text(NameOf(reason).words); }

std::string_view MoveTroubleKey(MoveTrouble reason) { return NameOf(reason).key; }

std::string SurveyText(const SurveyReport& report) {
  std::string text;
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    text += KindText(report, static_cast<SurveyKind>(i));
  }
  // The values fill the message's places by position, so their order must match the message in
  // every language. The unreadable folders go in as a bare number, the others with their noun.
  text += Text(
      Msg::kSurveyTotal,
      {Counted(report.Files(), Msg::kFile, Msg::kFiles),
       Counted(report.folders, Msg::kFolder, Msg::kFolders),
       std::to_string(report.unreadable.size()),
       Counted(report[SurveyKind::kHiddenFile].count, Msg::kHiddenFile, Msg::kHiddenFiles),
       Counted(report[SurveyKind::kHiddenFolder].count, Msg::kHiddenFolder, Msg::kHiddenFolders)});
  // Added before the line break, so that the note ends the total line itself.
  if (report.stopped) text += Text(Msg::kSurveyStoppedTotal);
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
    json.Key(SurveyKindName(kind));
    WriteKind(json, report, kind);
  }
  json.EndObject();
  json.Key("unreadable_folders");
  json.BeginArray();
  for (const UnreadableFolder& folder : report.unreadable) {
    json.BeginObject(JsonWriter::Layout::kOneLine);
    json.Key("path");
    // Written out here and not through WritePath, because the same object goes on with the reason.
    if (!json.String(folder.path)) {
      json.Key("path_hex");
      json.String(Hex(NativeBytes(folder.path)));
    }
    json.Key("reason");
    // In English in every language, as the rest of the JSON.
    json.String(platform::FromUtf8(TextIn(Language::kEnglish, FolderTroubleWords(folder))));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.Finish();
}

std::string FailingMoveLine(const FailingMove& move) {
  return platform::ToNative(move.path) + "\t" + std::string(MoveTroubleKey(move.reason));
}

// Both directions share the layout but read their own RunCounts; the files and folders are those
// of the whole survey. With 4 renames among 5 files the first line says "4 of 5 files".
std::string BeforeRunText(const SurveyReport& report, RunDirection direction) {
  const SurveyReport::RunCounts& run = report.Run(direction);
  std::string text =
      Text(direction == RunDirection::kTransform ? Msg::kBeforeTransform : Msg::kBeforeRestore,
           {std::to_string(run.renames), Counted(report.Files(), Msg::kFile, Msg::kFiles),
            Counted(report.folders, Msg::kFolder, Msg::kFolders), std::to_string(run.doubtful)});
  text += "\n";
  const long long fails = run.Fails();
  text += fails == 0 ? Text(Msg::kBeforeNoFails)
                     : Text(Msg::kBeforeFails, {std::to_string(fails), ReasonsText(run)});
  text += "\n";
  // This line appears only when a folder could not be read; the line about failing moves is always
  // there, if only to say that none will fail.
  if (!report.unreadable.empty()) {
    text += Text(Msg::kBeforeUnreadable, {Counted(static_cast<long long>(report.unreadable.size()),
                                                  Msg::kFolder, Msg::kFolders)}) +
            "\n";
  }
  return text;
}

int RunSurvey(const CliOptions& options) {
  // Comes before the folder walk, so that a stop signal during the walk is seen by the check after
  // it.
  InstallStopSignals();
  const FolderArgs checked = CheckFolderArgs(options.folders);
  // All wrong arguments are reported at once, and one of them is enough for no folder to be
  // walked.
  if (!checked.errors.empty()) {
    for (const std::string& error : checked.errors) Complain(error);
    return kExitUsage;
  }
  TargetFolderList folders;
  ListFolderTrees(checked.paths, folders);
  // A stop during the walk ends the command here, without a report, as the folder list may be
  // incomplete.
  if (StopSignalled()) {
    Complain(Text(Msg::kStoppedListing));
    return kExitStopped;
  }

  const bool out_terminal = IsTerminal(kStdout);
  LineOutput out(kStdout, out_terminal);
  std::optional<ProgressMeter> progress;
  // The meter exists only when standard error is a terminal; elsewhere the optional stays empty
  // and each use below tests it first.
  if (IsTerminal(kStderr)) progress.emplace(kStderr, std::chrono::steady_clock::now());
  // A progress line and listed paths on one terminal: each path is written
  // where the progress line stood, which is drawn again below it.
  const bool progress_shares_out = progress && out_terminal;

  SurveyHooks hooks;
  std::string bytes;
  if (options.survey_list) {
    hooks.list = SurveyKindNamed(*options.survey_list);
    // Each path is converted into a buffer kept from path to path.
    hooks.listed = [&](const std::u16string& path, const FailingMove* failing) {
      if (progress_shares_out) progress->Erase();
      if (failing != nullptr) {
        out.WriteLine(FailingMoveLine(*failing));
      } else {
        // PutNative gets only a pointer and no size, so the buffer must already hold the longest
        // possible result. It never shrinks; the returned length keeps bytes of an earlier, longer
        // path out of the line.
        const std::size_t room = path.size() * platform::kMaxEncodedBytesPerUnit;
        if (bytes.size() < room) bytes.resize(room);
        out.WriteLine(std::string_view(bytes.data(), platform::PutNative(path, bytes.data())));
      }
      if (progress_shares_out) progress->Redraw();
    };
  }
  hooks.stop = [] { return StopSignalled(); };
  if (progress) {
    hooks.folder_done = [&](const SurveyReport& report) {
      ProgressState state;
      // Unreadable folders count as begun too: with 3 read and 1 unreadable out of 4, the meter
      // shows 4 of 4.
      state.folders_begun = report.folders_read + static_cast<int>(report.unreadable.size());
      state.folders_total = report.folders;
      state.files_handled = report.Files();
      progress->Tick(state);
    };
  }
  // The hooks hold references to out, bytes and progress, which therefore have to outlive this
  // call.
  const SurveyReport report = SurveyFolders(folders, platform::RealFileSystem(), hooks);
  // The listed paths are flushed and the progress line is erased before any complaint, so the
  // messages do not run into either on a shared terminal.
  out.Flush();
  if (progress) progress->Erase();

  for (const UnreadableFolder& folder : report.unreadable) {
    Complain(
        Text(Msg::kCannotReadFolder, {platform::ToNative(folder.path), FolderTroubleText(folder)}));
  }
  // With --list the paths were already written during the survey, so no report follows. A stopped
  // survey still prints its report, which says that it was stopped.
  if (!options.survey_list) {
    WriteAll(kStdout, options.survey_json ? SurveyJson(report) : SurveyText(report));
  }
  // Tested before the unreadable folders: a survey that was stopped and also met an unreadable
  // folder returns 130, not 1.
  if (report.stopped) {
    Complain(Text(Msg::kSurveyStopped));
    return kExitStopped;
  }
  // Moves that would fail do not change the status; only unreadable folders do.
  return report.unreadable.empty() ? kExitDone : kExitFailures;
}

}  // namespace morwick::cli
