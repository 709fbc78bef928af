// PlanUndo over any logs (the input cut at its NUL bytes into up to four),
// and the property an undo run relies on with an administrator's rights:
// every planned move is the reverse of an accepted SUCC record, inside the
// record's one folder, between two names the name scheme relates, each a
// non-empty name without a path delimiter.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "log/log_reader.h"
#include "platform/text.h"
#include "transform/name_scheme.h"
#include "transform/undo_plan.h"

namespace {

constexpr std::size_t kMostLogs = 4;

std::vector<morwick::LogSource> SplitIntoLogs(std::string_view bytes) {
  std::vector<morwick::LogSource> logs;
  while (logs.size() + 1 < kMostLogs) {
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) break;
    logs.push_back(
        {u"log" + std::u16string(1, u'0' + logs.size()), std::string(bytes.substr(0, nul))});
    bytes.remove_prefix(nul + 1);
  }
  logs.push_back({u"log" + std::u16string(1, u'0' + logs.size()), std::string(bytes)});
  return logs;
}

bool IsDelimiter(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u'/';
#else
  return c == u'/';
#endif
}

bool IsPlainName(const std::u16string& name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    if (IsDelimiter(c)) return false;
  }
  return true;
}

// `to` is what one of the two mappings makes of `from`, where its test lets
// it map.
bool MapsTo(const std::u16string& from, const std::u16string& to) {
  return (morwick::PassesForwardTest(from) && morwick::GfCorvaneServerChangeFileExt(from) == to) ||
         (morwick::PassesReverseTest(from) &&
          morwick::GfReverseCorvaneServerChangeFileExt(from) == to);
}

// The messages of the SUCC records PlanUndo did not refuse, as (log, text).
std::set<std::pair<std::u16string, std::u16string>> AcceptedMoveMessages(
    const std::vector<morwick::LogSource>& logs, const morwick::UndoPlan& plan, int& records) {
  std::set<std::pair<std::u16string, int>> refused;
  for (const morwick::RefusedRecord& record : plan.refused)
    refused.insert({record.source, record.line});
  std::set<std::pair<std::u16string, std::u16string>> accepted;
  records = 0;
  for (const morwick::LogSource& log : logs) {
    for (const morwick::LogRecord& record : morwick::ReadLog(log.bytes).records) {
      ++records;
      const bool move = record.layout == morwick::RecordLayout::kWithFunctionName &&
                        record.level == u'I' && record.TrimmedFunctionName() == u"SUCC";
      if (move && !record.cut_short && !refused.contains({log.name, record.line})) {
        accepted.insert({log.name, std::u16string(record.Message())});
      }
    }
  }
  return accepted;
}

bool AnyLogHolds(const std::set<std::pair<std::u16string, std::u16string>>& accepted,
                 const std::vector<morwick::LogSource>& logs, const std::u16string& message) {
  for (const morwick::LogSource& log : logs) {
    if (accepted.contains({log.name, message})) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<morwick::LogSource> logs =
      SplitIntoLogs(std::string_view(reinterpret_cast<const char*>(data), size));
  const morwick::UndoPlan plan = morwick::PlanUndo(logs);

  // A log that is no processing log plans nothing from any of them.
  if (!plan.AllProcessingLogs()) {
    FUZZ_CHECK(plan.folders.empty() && plan.refused.empty());
    return 0;
  }
  int records = 0;
  const auto accepted = AcceptedMoveMessages(logs, plan, records);
  FUZZ_CHECK(plan.records_read == records);
  FUZZ_CHECK(plan.moves_read <= plan.records_read);

  int moves = 0;
  for (const morwick::PlannedFolder& folder : plan.folders) {
    FUZZ_CHECK(!folder.moves.empty());
    FUZZ_CHECK(!folder.path.empty() && IsDelimiter(folder.path.back()));
    for (const morwick::PlannedMove& move : folder.moves.ToVector()) {
      ++moves;
      FUZZ_CHECK(IsPlainName(move.from_name) && IsPlainName(move.to_name));
      FUZZ_CHECK(move.from_name != move.to_name);
      FUZZ_CHECK(MapsTo(move.from_name, move.to_name) || MapsTo(move.to_name, move.from_name));
      // The record moved the file from `to_name` to `from_name`.
      const std::u16string message =
          u"[" + folder.path + move.to_name + u"] >> [" + folder.path + move.from_name + u"]";
      FUZZ_CHECK(AnyLogHolds(accepted, logs, message));
    }
  }
  FUZZ_CHECK(plan.MoveCount() == moves);
  return 0;
}
