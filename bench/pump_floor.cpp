// pump_floor: the floor of the window's run. The baseline's walk and
// renames, RECORDS record lines per moved file (each its own write(2), as
// the two day logs get them) and PUMPS calls of processEvents per file, in a
// Qt application showing one empty window: what a run costs with nothing of
// its own besides the pumps and the flushed records it must have.
//   pump_floor [--reverse] RECORDS PUMPS LOGDIR DIR
// Prints "moved N failed N seconds S maxrss_kb K" on standard output.
#include <QApplication>
#include <QWidget>
#include <cstdlib>

#include "rename_walk.h"

int main(int argc, char** argv) {
  int arg = 1;
  const bool reverse = bench::TakeFlag(argc, argv, arg, "--reverse");
  if (arg + 4 != argc) {
    fprintf(stderr, "usage: pump_floor [--reverse] RECORDS PUMPS LOGDIR DIR\n");
    return 2;
  }
  const int records = std::atoi(argv[arg]);
  const int pumps = std::atoi(argv[arg + 1]);
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  QWidget window;
  window.resize(974, 631);
  window.show();
  QApplication::processEvents();

  bench::RecordWriter writer;
  if (!writer.Open(records, argv[arg + 2])) return 2;
  auto after_move = [&](const std::string& name, const std::string& new_name) {
    for (int i = 0; i < pumps; ++i) QCoreApplication::processEvents();
    return writer.Write(name, new_name);
  };
  return bench::TimedRenameWalk(argv[arg + 3], reverse, after_move);
}
