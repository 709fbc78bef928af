// The undo plan: each log is judged line by line as it is read, a buffer at
// a time, and each record as it comes; only the accepted moves are kept:
// their two names in their folder's pool (which the plan's FolderMoves
// takes over), and the rest in 40 bytes. The chains are linked through the
// kept records (each knows the step before it), and the name each chain's
// file holds now is looked up in one open-addressing table over all
// folders whose entries name a kept record's name instead of holding it.
// A record refused later (its file's history lost) has its text built
// again from what is kept: the stamp as written (its time and its
// separator), the fixed field, and the folder and the names.
#include "transform/undo_plan.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "log/day_log_names.h"
#include "platform/text.h"
#include "transform/name_scheme.h"

namespace morwick {
namespace {

constexpr std::size_t kFieldWidth = 20;
// What follows every processing record's stamp: the level, the tag padded
// to the field's width, the field's end.
constexpr std::u16string_view kProcessingTags[] = {kMovedTag, kMoveFailedTag, kSkippedTag};

std::u16string FieldFor(std::u16string_view tag) {
  std::u16string field(u"I:");
  field.append(tag).append(kFieldWidth - tag.size(), u' ').push_back(u':');
  return field;
}

// The delimiters that end a path's folder part.
#ifdef _WIN32
constexpr std::u16string_view kDelimiters = u"\\/";
#else
constexpr std::u16string_view kDelimiters = u"/";
#endif

// `path` as folder (up to and including its last delimiter) and name.
bool SplitPath(std::u16string_view path, std::u16string_view& folder, std::u16string_view& name) {
  const std::size_t last = path.find_last_of(kDelimiters);
  if (last == std::u16string_view::npos || last + 1 == path.size()) return false;
  folder = path.substr(0, last + 1);
  name = path.substr(last + 1);
  return true;
}

// Where the two names lie in a message: the one split into two paths of
// one folder. `old_at` and the rest count from the message's start.
struct Split {
  std::size_t folder_length = 0;
  std::size_t old_at = 0, old_length = 0;
  std::size_t new_at = 0, new_length = 0;
};

std::optional<Split> FindSplit(std::u16string_view message) {
  if (message.size() < kMovedArrow.size() + 2 || message.front() != u'[' ||
      message.back() != u']') {
    return std::nullopt;
  }
  const std::u16string_view inner = message.substr(1, message.size() - 2);
  std::optional<Split> found;
  for (std::size_t at = inner.find(kMovedArrow); at != std::u16string_view::npos;
       at = inner.find(kMovedArrow, at + 1)) {
    std::u16string_view old_folder, old_name, new_folder, new_name;
    if (!SplitPath(inner.substr(0, at), old_folder, old_name) ||
        !SplitPath(inner.substr(at + kMovedArrow.size()), new_folder, new_name) ||
        old_folder != new_folder) {
      continue;
    }
    if (found) return std::nullopt;  // a second split: not one way only
    Split split;
    split.folder_length = old_folder.size();
    split.old_at = 1 + old_folder.size();
    split.old_length = old_name.size();
    split.new_at = 1 + at + kMovedArrow.size() + new_folder.size();
    split.new_length = new_name.size();
    found = split;
  }
  return found;
}

// Whether a run could have made the move: one name is the forward or the
// reverse mapping of the other, each mapping only where its test lets it.
bool Related(const std::u16string& old_name, const std::u16string& new_name) {
  const auto forward = [](const std::u16string& from, const std::u16string& to) {
    return PassesForwardTest(from) && GfCorvaneServerChangeFileExt(from) == to;
  };
  const auto reverse = [](const std::u16string& from, const std::u16string& to) {
    return PassesReverseTest(from) && GfReverseCorvaneServerChangeFileExt(from) == to;
  };
  return forward(old_name, new_name) || reverse(old_name, new_name) ||
         forward(new_name, old_name) || reverse(new_name, old_name);
}

// The length of the stamp at the text's start, as the reader laid it out.
std::size_t StampLength(const LogRecord& record) {
  return record.layout == RecordLayout::kOther ? record.field_at : record.field_at - 2;
}

// Whether a record is one a processing log holds: after its stamp, "I:",
// a tag in the padded field, ":". A record the end of the file cut need
// only begin as one (its stamp may be cut too).
bool IsProcessingRecord(const LogRecord& record) {
  static const std::u16string fields[] = {FieldFor(kMovedTag), FieldFor(kMoveFailedTag),
                                          FieldFor(kSkippedTag)};
  const std::u16string_view after = std::u16string_view(record.text).substr(StampLength(record));
  for (const std::u16string& field : fields) {
    if (after.starts_with(field)) return true;
    if (record.cut_short && std::u16string_view(field).starts_with(after)) return true;
  }
  return false;
}

bool IsMoveRecord(const LogRecord& record) {
  return record.layout == RecordLayout::kWithFunctionName && record.level == u'I' &&
         record.TrimmedFunctionName() == kMovedTag;
}

// A record cut short is reported unless what is left of it shows it is no
// move record (its whole field names something else).
bool MayBeMoveRecord(const LogRecord& record) {
  return record.layout != RecordLayout::kWithFunctionName ||
         record.TrimmedFunctionName() == kMovedTag;
}

std::string NotProcessingLine(int line) {
  return "line " + std::to_string(line) + " is not a header block or a SUCC, FAIL or SIIP record";
}

// Judges one log from what its reader tells, until the first line that is
// not a processing log's.
class SourceJudge {
 public:
  bool refused() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }

  void Header(const LogHeader& header) {
    if (!seen_ && header.line != 1) Refuse(1, true);
    seen_ = true;
  }
  // Whether the record is one a processing log holds.
  bool Record(const LogRecord& record) {
    if (!seen_) Refuse(record.line, true);
    seen_ = true;
    if (!refused() && !IsProcessingRecord(record)) Refuse(record.line, false);
    return !refused();
  }
  void Stray(int line) {
    Refuse(line, !seen_);
    seen_ = true;
  }
  void End() {
    if (!seen_ && !refused())
      reason_ = "the file is empty: a processing log begins with a header block";
  }

 private:
  void Refuse(int line, bool first) {
    if (refused()) return;
    reason_ = first ? "line " + std::to_string(line) +
                          " is not a header block: a processing log begins with one"
                    : NotProcessingLine(line);
  }
  bool seen_ = false;
  std::string reason_;
};

// A source that ends when told to.
class StoppableSource : public LogByteSource {
 public:
  explicit StoppableSource(LogByteSource& source) : source_(source) {}
  void Stop() { stopped_ = true; }
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    return stopped_ ? 0 : source_.Read(buffer, size);
  }
  std::size_t BufferSize() const override { return source_.BufferSize(); }

 private:
  LogByteSource& source_;
  bool stopped_ = false;
};

std::u16string CutText(std::u16string_view text, bool cut, bool& text_cut) {
  text_cut = cut || text.size() > kRefusedTextUnits;
  std::u16string shown(text.substr(0, kRefusedTextUnits));
  if (text_cut) shown.append(kCutMark);
  return shown;
}

class Planner {
 public:
  // The plan from here on hears nothing more of moves: a log was refused.
  void Abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }

  void Take(const std::u16string& source, const LogRecord& record) {
    ++plan_.records_read;
    if (abandoned_) return;
    const std::uint32_t source_index = SourceIndex(source);
    if (record.cut_short || record.too_long) {
      if (!MayBeMoveRecord(record)) return;
      if (IsMoveRecord(record)) ++plan_.moves_read;
      Refuse(source_index, record, record.cut_short ? Refusal::kCutShort : Refusal::kTooLong);
      return;
    }
    if (!IsMoveRecord(record)) return;
    ++plan_.moves_read;
    const std::u16string_view message = record.Message();
#ifdef _WIN32
    // No Windows name holds "?": the code page could not hold a character.
    if (message.find(u'?') != std::u16string_view::npos) {
      Refuse(source_index, record, Refusal::kNotHeldExactly);
      return;
    }
#endif
    const std::optional<Split> split = FindSplit(message);
    if (!split) {
      Refuse(source_index, record, Refusal::kNotSplit);
      return;
    }
    old_name_.assign(message.substr(split->old_at, split->old_length));
    new_name_.assign(message.substr(split->new_at, split->new_length));
    if (!Related(old_name_, new_name_)) {
      Refuse(source_index, record, Refusal::kNotRelated);
      return;
    }
    Accept(source_index, record, message.substr(1, split->folder_length));
  }

  UndoPlan Finish() {
    if (abandoned_) {
      plan_.folders.clear();
      plan_.refused.clear();
      return std::move(plan_);
    }
    std::vector<std::pair<std::uint64_t, RefusedRecord>> refused = std::move(refused_);
    // Each folder's moves newest first; the folders by their newest.
    std::vector<int> order(folders_.size(), -1);  // folder -> its place in the plan
    for (std::size_t i = accepted_.size(); i-- > 0;) {
      const Accepted& record = accepted_[i];
      if (record.state == kLost) {
        refused.emplace_back(Order(record.source, record.line), LostRecord(record));
        continue;
      }
      if (record.state != kLive) continue;
      if (order[record.folder] < 0) {
        order[record.folder] = static_cast<int>(plan_.folders.size());
        plan_.folders.push_back(PlannedFolder{folders_[record.folder].path, {}});
      }
      folders_[record.folder].moves.Add(NewPlace(record), OldPlace(record));
    }
    // Hand each folder's pool over, with its moves.
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (order[f] >= 0) plan_.folders[order[f]].moves = std::move(folders_[f].moves);
    }
    std::stable_sort(refused.begin(), refused.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [place, record] : refused) plan_.refused.push_back(std::move(record));
    return std::move(plan_);
  }

  void SetSources(std::vector<SourceCheck> sources) { plan_.sources = std::move(sources); }

 private:
  enum State : std::uint8_t { kLive, kCancelled, kLost };
  struct Accepted {
    std::uint32_t folder = 0;
    FolderMoves::Place old_name;  // in the folder's pool; the new name follows it
    std::uint32_t new_length = 0;
    std::int32_t before = -1;  // the step before it in its chain; -1: none
    std::int32_t line = 0;
    std::uint32_t source = 0;
    std::int32_t millisecond = 0;  // of the day, the stamp's
    std::uint8_t separator = 0;    // the stamp's, in separators_
    State state = kLive;
  };
  struct Folder {
    std::u16string path;
    FolderMoves moves;  // its pool holds every accepted record's names
  };
  // An entry of the table of names held: the name `ref` names (a kept
  // record's old or new name, in its folder) is held by the chain whose
  // last step is `last` (-1: a chain with no step left).
  struct Slot {
    std::uint32_t ref = 0;  // 0: empty; else 1 + record * 2 + (1 for its new name)
    std::int32_t last = -1;
    std::uint32_t hash = 0;
  };

  static std::uint64_t Order(std::uint32_t source, int line) {
    return (static_cast<std::uint64_t>(source) << 32) | static_cast<std::uint32_t>(line);
  }

  std::uint32_t SourceIndex(const std::u16string& source) {
    if (sources_.empty() || sources_.back() != source) sources_.push_back(source);
    return static_cast<std::uint32_t>(sources_.size() - 1);
  }

  void Refuse(std::uint32_t source, const LogRecord& record, Refusal why) {
    RefusedRecord refused{sources_[source], record.line, {}, false, why, RefusalText(why)};
    refused.text = CutText(record.text, record.too_long, refused.text_cut);
    refused_.emplace_back(Order(source, record.line), std::move(refused));
  }

  // ---- The kept records ----

  static FolderMoves::Place OldPlace(const Accepted& record) { return record.old_name; }
  static FolderMoves::Place NewPlace(const Accepted& record) {
    return {record.old_name.at + record.old_name.length, record.new_length};
  }
  std::u16string_view OldName(const Accepted& record) const {
    return folders_[record.folder].moves.At(OldPlace(record));
  }
  std::u16string_view NewName(const Accepted& record) const {
    return folders_[record.folder].moves.At(NewPlace(record));
  }

  // The text of a kept record, as it was read.
  RefusedRecord LostRecord(const Accepted& record) const {
    const std::u16string& separator = separators_[record.separator];
    const int ms = record.millisecond;
    const auto two = [](std::u16string& text, int value) {
      text.push_back(static_cast<char16_t>(u'0' + value / 10));
      text.push_back(static_cast<char16_t>(u'0' + value % 10));
    };
    std::u16string text(u"[");
    two(text, ms / 3600000);
    text.append(separator);
    two(text, ms / 60000 % 60);
    text.append(separator);
    two(text, ms / 1000 % 60);
    text.push_back(u' ');
    text.push_back(static_cast<char16_t>(u'0' + ms % 1000 / 100));
    two(text, ms % 100);
    text.append(u"]").append(FieldFor(kMovedTag)).append(u"[");
    const std::u16string& folder = folders_[record.folder].path;
    text.append(folder).append(OldName(record)).append(kMovedArrow);
    text.append(folder).append(NewName(record)).append(u"]");
    RefusedRecord refused{sources_[record.source],
                          record.line,
                          {},
                          false,
                          Refusal::kHistoryUnknown,
                          RefusalText(Refusal::kHistoryUnknown)};
    refused.text = CutText(text, false, refused.text_cut);
    return refused;
  }

  std::uint32_t FolderIndex(std::u16string_view path) {
    if (!folders_.empty() && path == folders_[last_folder_].path) return last_folder_;
    auto [it, added] = folder_numbers_.try_emplace(std::u16string(path),
                                                   static_cast<std::uint32_t>(folders_.size()));
    if (added) folders_.push_back(Folder{it->first, {}});
    last_folder_ = it->second;
    return last_folder_;
  }

  std::uint8_t SeparatorIndex(const LogRecord& record) {
    // "[HH" sep "MM" sep "SS ZZZ]": 12 units and two separators.
    const std::size_t length = (StampLength(record) - 12) / 2;
    const std::u16string_view separator = std::u16string_view(record.text).substr(3, length);
    for (std::size_t i = 0; i < separators_.size(); ++i) {
      if (separators_[i] == separator) return static_cast<std::uint8_t>(i);
    }
    if (separators_.size() == 255) return 0;  // never from one writer; the text shows the first
    separators_.emplace_back(separator);
    return static_cast<std::uint8_t>(separators_.size() - 1);
  }

  // ---- The table of names held ----

  std::u16string_view NameOf(std::uint32_t ref) const {
    const Accepted& record = accepted_[(ref - 1) / 2];
    return (ref - 1) % 2 == 1 ? NewName(record) : OldName(record);
  }
  std::uint32_t FolderOf(std::uint32_t ref) const { return accepted_[(ref - 1) / 2].folder; }

  static std::uint32_t Hash(std::uint32_t folder, std::u16string_view name) {
    const std::size_t hash =
        std::hash<std::u16string_view>{}(name) ^ (folder * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

  // The slot of (folder, name), or nullptr.
  Slot* Find(std::uint32_t folder, std::u16string_view name, std::uint32_t hash) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.ref == 0) return nullptr;
      if (slot.hash == hash && FolderOf(slot.ref) == folder && NameOf(slot.ref) == name)
        return &slot;
    }
  }

  // Linear probing's erase: the entries after it that belong before it move up.
  void Erase(Slot* slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = static_cast<std::size_t>(slot - slots_.data());
    for (std::size_t at = (hole + 1) & mask; slots_[at].ref != 0; at = (at + 1) & mask) {
      const std::size_t home = slots_[at].hash & mask;
      // Whether `home` lies cyclically outside (hole, at]: then it may fill the hole.
      const bool movable = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
      if (movable) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = Slot{};
    --used_;
  }

  void Insert(std::uint32_t ref, std::uint32_t hash, std::int32_t last) {
    if ((used_ + 1) * 10 > slots_.size() * 7) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].ref != 0) at = (at + 1) & mask;
    slots_[at] = Slot{ref, last, hash};
    ++used_;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    used_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.ref == 0) continue;
      std::size_t at = slot.hash & mask;
      while (slots_[at].ref != 0) at = (at + 1) & mask;
      slots_[at] = slot;
      ++used_;
    }
  }

  // ---- Accepting a move ----

  void Accept(std::uint32_t source, const LogRecord& record, std::u16string_view folder_path) {
    const std::uint32_t folder = FolderIndex(folder_path);
    const std::u16string_view old_name = old_name_, new_name = new_name_;
    // Another file at the name this one is moved to: that file left it
    // without a record, and what its chain would undo is no longer known.
    const std::uint32_t new_hash = Hash(folder, new_name);
    if (Slot* held = Find(folder, new_name, new_hash)) {
      for (std::int32_t step = held->last; step >= 0; step = accepted_[step].before) {
        accepted_[step].state = kLost;
      }
      Erase(held);
    }
    std::int32_t last = -1;
    if (Slot* holder = Find(folder, old_name, Hash(folder, old_name))) {
      last = holder->last;
      Erase(holder);
    }
    // The chain's last step undone by this one: both go, and the chain's
    // file is back at the name that step took it from.
    if (last >= 0 && OldName(accepted_[last]) == new_name && NewName(accepted_[last]) == old_name) {
      Accepted& undone = accepted_[last];
      undone.state = kCancelled;
      Insert(1 + static_cast<std::uint32_t>(last) * 2, new_hash, undone.before);
      return;
    }
    if (accepted_.size() >= INT32_MAX / 2) throw std::length_error("too many moves to plan");
    Folder& kept_in = folders_[folder];
    Accepted taken;
    taken.folder = folder;
    taken.old_name = kept_in.moves.Keep(old_name);
    taken.new_length = kept_in.moves.Keep(new_name).length;
    taken.before = last;
    taken.line = record.line;
    taken.source = source;
    taken.millisecond = record.stamp.MillisecondOfDay();
    taken.separator = SeparatorIndex(record);
    const std::int32_t number = static_cast<std::int32_t>(accepted_.size());
    accepted_.push_back(taken);
    Insert(2 + static_cast<std::uint32_t>(number) * 2, new_hash, number);
  }

  UndoPlan plan_;
  bool abandoned_ = false;
  std::vector<std::u16string> sources_;
  std::vector<std::pair<std::uint64_t, RefusedRecord>> refused_;  // (source, line), the record
  std::vector<Accepted> accepted_;
  std::vector<Folder> folders_;
  std::unordered_map<std::u16string, std::uint32_t> folder_numbers_;
  std::uint32_t last_folder_ = 0;
  std::vector<std::u16string> separators_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::u16string old_name_, new_name_;  // the record in hand's, kept from record to record
};

// One log read into the planner, and judged.
class SourceReader : public LogVisitor {
 public:
  // `slice`, when given, is the part of the log whose records the planner
  // takes; the log is judged whole all the same.
  SourceReader(const std::u16string& name, Planner* planner, StoppableSource& source,
               const LogSlice* slice = nullptr)
      : name_(name), planner_(planner), source_(source), slice_(slice) {}

  void Header(LogHeader&& header) override {
    judge_.Header(header);
    StopIfRefused();
  }
  void Record(LogRecord&& record) override {
    if (judge_.refused()) return;
    if (!judge_.Record(record)) {
      StopIfRefused();
      return;
    }
    if (planner_ != nullptr && InSlice(record)) planner_->Take(name_, record);
  }
  void StrayLine(int line) override {
    judge_.Stray(line);
    StopIfRefused();
  }

  SourceCheck Check(bool read_whole) {
    judge_.End();
    SourceCheck check{name_, SourceVerdict::kProcessingLog, {}};
    if (judge_.refused()) {
      check.verdict = SourceVerdict::kNotProcessingLog;
      check.reason = judge_.reason();
    } else if (!read_whole) {
      check.verdict = SourceVerdict::kUnreadable;
      check.reason = "cannot be read to its end";
    }
    return check;
  }

 private:
  void StopIfRefused() {
    if (judge_.refused()) source_.Stop();
  }
  bool InSlice(const LogRecord& record) {
    if (slice_ == nullptr) return true;
    if (record.block != slice_->block) return false;
    return slice_records_++ >= slice_->first_record;
  }

  const std::u16string& name_;
  Planner* const planner_;
  StoppableSource& source_;
  const LogSlice* const slice_;
  std::size_t slice_records_ = 0;  // the records of the slice's block read so far
  SourceJudge judge_;
};

SourceCheck ReadSource(const std::u16string& name, LogByteSource& bytes, Planner* planner,
                       const LogSlice* slice = nullptr) {
  StoppableSource source(bytes);
  SourceReader reader(name, planner, source, slice);
  LogReadLimits limits;
  limits.max_record_units = kMaxRecordUnits;
  const bool read_whole = ReadLog(source, reader, limits);
  return reader.Check(read_whole);
}

// Reads each source in turn into one plan: once one is refused, the others
// are only judged.
template <typename OpenSource>
UndoPlan PlanSources(std::size_t count, OpenSource open_source) {
  Planner planner;
  std::vector<SourceCheck> checks;
  for (std::size_t i = 0; i < count; ++i) {
    checks.push_back(open_source(i, planner.abandoned() ? nullptr : &planner));
    if (checks.back().verdict != SourceVerdict::kProcessingLog) planner.Abandon();
  }
  planner.SetSources(std::move(checks));
  return planner.Finish();
}

}  // namespace

int UndoPlan::MoveCount() const {
  int count = 0;
  for (const PlannedFolder& folder : folders) count += static_cast<int>(folder.moves.size());
  return count;
}

bool UndoPlan::AllProcessingLogs() const {
  return std::all_of(sources.begin(), sources.end(), [](const SourceCheck& check) {
    return check.verdict == SourceVerdict::kProcessingLog;
  });
}

std::string RefusalText(Refusal why) {
  switch (why) {
    case Refusal::kCutShort:
      return "cut short: the log ends inside it";
    case Refusal::kTooLong:
      return "longer than any record of two paths: not read whole";
    case Refusal::kNotSplit:
      return "cannot be split one way only into two paths of one folder";
    case Refusal::kNotHeldExactly:
      return "a name is not held exactly by the log's code page";
    case Refusal::kNotRelated:
      return "its names are not related by the name scheme: no run makes that move";
    case Refusal::kHistoryUnknown:
      return "another file was moved to the name it gave later: its file's history is unknown";
  }
  return "refused";
}

std::optional<RecordedMove> SplitMoveMessage(std::u16string_view message) {
  const std::optional<Split> split = FindSplit(message);
  if (!split) return std::nullopt;
  return RecordedMove{std::u16string(message.substr(1, split->folder_length)),
                      std::u16string(message.substr(split->old_at, split->old_length)),
                      std::u16string(message.substr(split->new_at, split->new_length))};
}

UndoPlan PlanUndo(const std::vector<LogSource>& logs) {
  return PlanSources(logs.size(), [&](std::size_t i, Planner* planner) {
    LogBytesSource bytes(logs[i].bytes);
    return ReadSource(logs[i].name, bytes, planner);
  });
}

UndoPlan PlanUndoFiles(const std::vector<std::u16string>& paths) {
  return PlanSources(paths.size(), [&](std::size_t i, Planner* planner) {
    LogFileSource file;
    if (!file.Open(paths[i]))
      return SourceCheck{paths[i], SourceVerdict::kUnreadable, "cannot be opened"};
    return ReadSource(paths[i], file, planner);
  });
}

UndoPlan PlanUndoSlices(const std::vector<LogSlice>& slices) {
  return PlanSources(slices.size(), [&](std::size_t i, Planner* planner) {
    LogFileSource file;
    if (!file.Open(slices[i].path))
      return SourceCheck{slices[i].path, SourceVerdict::kUnreadable, "cannot be opened"};
    return ReadSource(slices[i].path, file, planner, &slices[i]);
  });
}

SourceCheck CheckProcessingLog(std::u16string name, std::string_view bytes) {
  LogBytesSource source(bytes);
  return ReadSource(name, source, nullptr);
}

}  // namespace morwick
