// baseline_rename: the practical physical limit of a run. Walks the tree
// below DIR and renames every file that takes part to its transformed name
// (or back, with --reverse): no logs, no output per file, no text
// conversion.
// With --records N LOGDIR it also writes N record lines for each file moved,
// each with its own write(2), turn about into two O_APPEND files in LOGDIR
// as the runs' two day logs: the floor of a run that flushes every record.
//   baseline_rename [--reverse] [--records N LOGDIR] DIR
// Prints "moved N failed N seconds S maxrss_kb K" on standard output.
#include <cstdlib>
#include <cstring>

#include "rename_walk.h"

int main(int argc, char** argv) {
  int arg = 1;
  const bool reverse = bench::TakeFlag(argc, argv, arg, "--reverse");
  int records = 0;
  bench::RecordWriter writer;
  if (arg + 2 < argc && std::strcmp(argv[arg], "--records") == 0) {
    records = std::atoi(argv[arg + 1]);
    if (!writer.Open(records, argv[arg + 2])) return 2;
    arg += 3;
  }
  if (arg + 1 != argc) {
    fprintf(stderr, "usage: baseline_rename [--reverse] [--records N LOGDIR] DIR\n");
    return 2;
  }
  auto after_move = [&](const std::string& name, const std::string& new_name) {
    return records == 0 || writer.Write(name, new_name);
  };
  return bench::TimedRenameWalk(argv[arg], reverse, after_move);
}
