// baseline_rename: the practical physical limit of a run. Walks the tree
// below DIR and renames every file that takes part to its transformed name
// (or back, with --reverse): no logs, no output per file, no text
// conversion.
// With --records N LOGDIR it also writes N record lines for each file moved,
// each with its own write(2), turn about into two O_APPEND files in LOGDIR
// as the runs' two day logs: the floor of a run that flushes every record.
// With --threads T (T > 1), T threads take whole folders, one at a time
// each, as a run with T workers does (no records then); T = 1 is the walk
// of one thread, as without it.
//   baseline_rename [--reverse] [--records N LOGDIR | --threads T] DIR
// Prints "moved N failed N seconds S maxrss_kb K" on standard output.
#include <cstdlib>
#include <cstring>

#include "rename_walk.h"

namespace {

constexpr const char* kUsage =
    "usage: baseline_rename [--reverse] [--records N LOGDIR | --threads T] DIR\n";

// The whole number 1..1024 in `text`, or 0.
int ThreadCount(const char* text) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && n >= 1 && n <= 1024 ? static_cast<int>(n) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool reverse = bench::TakeFlag(argc, argv, arg, "--reverse");
  int records = 0;
  int threads = 1;
  bench::RecordWriter writer;
  if (arg + 2 < argc && std::strcmp(argv[arg], "--records") == 0) {
    records = std::atoi(argv[arg + 1]);
    if (!writer.Open(records, argv[arg + 2])) return 2;
    arg += 3;
  } else if (arg + 1 < argc && std::strcmp(argv[arg], "--threads") == 0) {
    threads = ThreadCount(argv[arg + 1]);
    if (threads == 0) {
      fprintf(stderr, "baseline_rename: --threads takes a whole number 1..1024, not '%s'\n",
              argv[arg + 1]);
      return 2;
    }
    arg += 2;
  }
  if (arg + 1 != argc || argv[arg][0] == '-') {
    fputs(kUsage, stderr);
    return 2;
  }
  if (threads > 1) {
    return bench::TimeWalk(
        argv[arg], [&](int top_fd) { return bench::ParallelRenameWalk(top_fd, reverse, threads); });
  }
  auto after_move = [&](const std::string& name, const std::string& new_name) {
    return records == 0 || writer.Write(name, new_name);
  };
  return bench::TimedRenameWalk(argv[arg], reverse, after_move);
}
