// undo_plan_bench: the undo planner over one processing log, against a bare
// read of the same file.
//   undo_plan_bench plan LOG    PlanUndoFiles over LOG
//   undo_plan_bench last DIR    FindLastRun over the log folder DIR, then
//                               PlanUndoSlices over what it found (undo --last)
//   undo_plan_bench lines LOG   read LOG a buffer at a time, counting CR LF
// Prints "<mode> <count> seconds <s> rss_kb <peak>": the moves planned (or
// lines counted), the time of the work alone and the process's peak RSS.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/text.h"
#include "transform/last_run.h"
#include "transform/undo_plan.h"

namespace {

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CountLines(const std::u16string& path) {
  morwick::platform::FileReader file;
  if (!file.Open(path)) return -1;
  std::vector<char> buffer(std::size_t{1} << 20);
  long lines = 0;
  char last = 0;
  for (std::ptrdiff_t got; (got = file.Read(buffer.data(), buffer.size())) > 0;) {
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    if (last == '\r' && piece.front() == '\n') ++lines;
    for (std::size_t at = piece.find("\r\n"); at != std::string_view::npos;
         at = piece.find("\r\n", at + 2)) {
      ++lines;
    }
    last = piece.back();
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "plan" && mode != "last" && mode != "lines") {
    std::fprintf(stderr, "usage: undo_plan_bench plan|lines LOG | last DIR\n");
    return 2;
  }
  const std::u16string path = morwick::platform::FromNative(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  long count = 0;
  if (mode == "plan" || mode == "last") {
    morwick::UndoPlan plan;
    if (mode == "plan") {
      plan = morwick::PlanUndoFiles({path});
    } else {
      const morwick::LastRunSearch search = morwick::FindLastRun(path);
      if (!search.run) {
        std::fprintf(stderr, "undo_plan_bench: no last run: %s\n", search.unclear.c_str());
        return 1;
      }
      plan = morwick::PlanUndoSlices(search.run->slices);
    }
    if (!plan.AllProcessingLogs()) {
      std::fprintf(stderr, "undo_plan_bench: %s\n", plan.sources[0].reason.c_str());
      return 1;
    }
    count = plan.MoveCount();
  } else {
    count = CountLines(path);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %ld seconds %.3f rss_kb %ld\n", mode.c_str(), count, seconds, PeakKb());
  return count < 0 ? 1 : 0;
}
