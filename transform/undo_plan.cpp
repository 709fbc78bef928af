// The undo plan: records are judged one by one as they are read, and only
// the accepted ones are kept, each as its text with the places of its two
// names in it, so that a log of a million moves costs one copy of its
// records. Chains refer to records by number; the names a folder's chains
// hold are views into the records' texts, which a deque never moves.
#include "transform/undo_plan.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

#include "transform/name_scheme.h"

namespace morwick {
namespace {

constexpr std::u16string_view kMovedName = u"SUCC";
constexpr std::u16string_view kArrow = u"] >> [";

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
  if (message.size() < kArrow.size() + 2 || message.front() != u'[' || message.back() != u']') {
    return std::nullopt;
  }
  const std::u16string_view inner = message.substr(1, message.size() - 2);
  std::optional<Split> found;
  for (std::size_t at = inner.find(kArrow); at != std::u16string_view::npos;
       at = inner.find(kArrow, at + 1)) {
    std::u16string_view old_folder, old_name, new_folder, new_name;
    if (!SplitPath(inner.substr(0, at), old_folder, old_name) ||
        !SplitPath(inner.substr(at + kArrow.size()), new_folder, new_name) ||
        old_folder != new_folder) {
      continue;
    }
    if (found) return std::nullopt;  // a second split: not one way only
    Split split;
    split.folder_length = old_folder.size();
    split.old_at = 1 + old_folder.size();
    split.old_length = old_name.size();
    split.new_at = 1 + at + kArrow.size() + new_folder.size();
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

bool IsMoveRecord(const LogRecord& record) {
  return record.layout == RecordLayout::kWithFunctionName && record.level == u'I' &&
         record.TrimmedFunctionName() == kMovedName;
}

// A record cut short is reported unless what is left of it shows it is no
// move record (its whole field names something else).
bool MayBeMoveRecord(const LogRecord& record) {
  return record.layout != RecordLayout::kWithFunctionName ||
         record.TrimmedFunctionName() == kMovedName;
}

class Planner {
 public:
  void Take(const std::u16string& source, LogRecord&& record) {
    const int sequence = plan_.records_read++;
    if (record.cut_short) {
      if (!MayBeMoveRecord(record)) return;
      if (IsMoveRecord(record)) ++plan_.moves_read;
      Refuse(sequence, source, record.line, std::move(record.text), Refusal::kCutShort);
      return;
    }
    if (!IsMoveRecord(record)) return;
    ++plan_.moves_read;
    const std::u16string_view message = record.Message();
#ifdef _WIN32
    // No Windows name holds "?": the code page could not hold a character.
    if (message.find(u'?') != std::u16string_view::npos) {
      Refuse(sequence, source, record.line, std::move(record.text), Refusal::kNotHeldExactly);
      return;
    }
#endif
    const std::optional<Split> split = FindSplit(message);
    if (!split) {
      Refuse(sequence, source, record.line, std::move(record.text), Refusal::kNotSplit);
      return;
    }
    const std::u16string old_name(message.substr(split->old_at, split->old_length));
    const std::u16string new_name(message.substr(split->new_at, split->new_length));
    if (!Related(old_name, new_name)) {
      Refuse(sequence, source, record.line, std::move(record.text), Refusal::kNotRelated);
      return;
    }
    Accept(sequence, source, std::move(record), *split);
  }

  UndoPlan Finish() {
    // Each folder's moves, newest record first; the folders by their newest.
    std::map<int, std::vector<int>, std::greater<>> by_folder;  // folder -> record numbers
    for (const Chain& chain : chains_) {
      for (const int number : chain.steps) by_folder[accepted_[number].folder].push_back(number);
    }
    std::vector<std::pair<int, int>> folder_order;  // (newest record, folder)
    for (auto& [folder, numbers] : by_folder) {
      std::sort(numbers.begin(), numbers.end(), std::greater<>());
      folder_order.emplace_back(numbers.front(), folder);
    }
    std::sort(folder_order.begin(), folder_order.end(), std::greater<>());
    for (const auto& [newest, folder] : folder_order) {
      PlannedFolder planned;
      planned.path = folder_paths_[folder];
      for (const int number : by_folder[folder]) {
        const Accepted& record = accepted_[number];
        planned.moves.push_back(
            PlannedMove{std::u16string(record.NewName()), std::u16string(record.OldName())});
      }
      plan_.folders.push_back(std::move(planned));
    }
    std::stable_sort(refused_.begin(), refused_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [sequence, refused] : refused_) plan_.refused.push_back(std::move(refused));
    return std::move(plan_);
  }

 private:
  struct Accepted {
    int sequence = 0;
    int source = 0;
    int line = 0;
    int folder = 0;
    std::u16string text;
    Split split;
    std::size_t message_at = 0;
    std::u16string_view OldName() const {
      return std::u16string_view(text).substr(message_at + split.old_at, split.old_length);
    }
    std::u16string_view NewName() const {
      return std::u16string_view(text).substr(message_at + split.new_at, split.new_length);
    }
  };
  // One file's moves, followed by its name; steps are record numbers, the
  // pairs that undo each other taken out.
  struct Chain {
    std::vector<int> steps;
  };
  struct Folder {
    // The chain holding each name now.
    std::unordered_map<std::u16string_view, int> holders;
  };

  int SourceIndex(const std::u16string& source) {
    if (sources_.empty() || sources_.back() != source) sources_.push_back(source);
    return static_cast<int>(sources_.size()) - 1;
  }

  void Refuse(int sequence, const std::u16string& source, int line, std::u16string text,
              Refusal why) {
    refused_.emplace_back(sequence,
                          RefusedRecord{source, line, std::move(text), why, RefusalText(why)});
  }

  void Accept(int sequence, const std::u16string& source, LogRecord&& record, const Split& split) {
    const std::u16string_view folder_path = record.Message().substr(1, split.folder_length);
    auto [folder_it, added] =
        folder_numbers_.try_emplace(std::u16string(folder_path), static_cast<int>(folders_.size()));
    if (added) {
      folders_.emplace_back();
      folder_paths_.push_back(folder_it->first);
    }
    const int folder = folder_it->second;

    const int number = static_cast<int>(accepted_.size());
    Accepted& taken = accepted_.emplace_back();
    taken.sequence = sequence;
    taken.source = SourceIndex(source);
    taken.line = record.line;
    taken.folder = folder;
    taken.split = split;
    taken.message_at = record.message_at;
    taken.text = std::move(record.text);

    std::unordered_map<std::u16string_view, int>& holders = folders_[folder].holders;
    const std::u16string_view old_name = taken.OldName(), new_name = taken.NewName();
    // Another file at the name this one is moved to: that file left it
    // without a record, and what its chain would undo is no longer known.
    if (const auto held = holders.find(new_name); held != holders.end()) {
      Chain& lost = chains_[held->second];
      for (const int step : lost.steps) {
        const Accepted& gone = accepted_[step];
        Refuse(gone.sequence, sources_[gone.source], gone.line, gone.text,
               Refusal::kHistoryUnknown);
      }
      lost.steps.clear();
      holders.erase(held);
    }
    int chain_number;
    if (const auto holder = holders.find(old_name); holder != holders.end()) {
      chain_number = holder->second;
      holders.erase(holder);
    } else {
      chain_number = static_cast<int>(chains_.size());
      chains_.emplace_back();
    }
    Chain& chain = chains_[chain_number];
    if (!chain.steps.empty() && accepted_[chain.steps.back()].OldName() == new_name &&
        accepted_[chain.steps.back()].NewName() == old_name) {
      chain.steps.pop_back();
    } else {
      chain.steps.push_back(number);
    }
    holders[new_name] = chain_number;
  }

  UndoPlan plan_;
  std::deque<Accepted> accepted_;
  std::vector<Chain> chains_;
  std::vector<Folder> folders_;
  std::vector<std::u16string> folder_paths_;
  std::unordered_map<std::u16string, int> folder_numbers_;
  std::vector<std::u16string> sources_;
  std::vector<std::pair<int, RefusedRecord>> refused_;
};

}  // namespace

int UndoPlan::MoveCount() const {
  int count = 0;
  for (const PlannedFolder& folder : folders) count += static_cast<int>(folder.moves.size());
  return count;
}

std::string RefusalText(Refusal why) {
  switch (why) {
    case Refusal::kCutShort:
      return "cut short: the log ends inside it";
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
  Planner planner;
  for (const LogSource& log : logs) {
    std::vector<LogHeader> headers;
    ReadLog(log.bytes, headers,
            [&](LogRecord&& record) { planner.Take(log.name, std::move(record)); });
  }
  return planner.Finish();
}

UndoPlan PlanUndo(const std::vector<SourcedRecord>& records) {
  Planner planner;
  for (const SourcedRecord& sourced : records) {
    LogRecord copy = sourced.record;
    planner.Take(sourced.source, std::move(copy));
  }
  return planner.Finish();
}

}  // namespace morwick
