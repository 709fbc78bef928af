// What one activity line costs as the lines pile up: what a run does for
// each (its general-log record, the window's AddLog into the activity view,
// then a pump) for a million lines, on whatever Qt platform is chosen
// (offscreen by default), with the window shown. Prints the mean cost per
// line around the 1st, 100,000th and 1,000,000th line (over 10,000 lines
// each) and the slowest single line, and the same for the view alone (no
// log record).
//
// Usage: morwick_ui_activity_bench [lines]   (default 1000000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/form1.h"
#include "ui/form1_access.h"
#include "ui/handler_guard.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"

namespace morwick {

namespace {

// Lines that look like a run's: full paths of varying length.
std::u16string SampleLine(long long i) {
  const std::string text = "/srv/corvane/attach/" + std::to_string(2010 + i % 12) + "/" +
                           std::to_string(i % 97) + "/문서_" + std::to_string(i) +
                           (i % 3 == 0 ? ".docx" : ".pdf");
  return QString::fromStdString(text).toStdU16String();
}

struct Window {
  long long first;
  long long last;  // 1-based line numbers, both included
};

// Runs `add` for lines 1..total and reports, for each window, the mean
// microseconds per line and the slowest single line (a batch shown, laid
// out and painted lands on one line).
template <typename Add>
void Measure(const char* what, long long total, const std::vector<Window>& windows, Add add) {
  std::vector<double> micros(windows.size(), 0.0);
  std::vector<double> slowest(windows.size(), 0.0);
  QElapsedTimer clock;
  QElapsedTimer overall;
  overall.start();
  for (long long line = 1; line <= total; ++line) {
    std::size_t in = windows.size();
    for (std::size_t w = 0; w < windows.size(); ++w)
      if (line >= windows[w].first && line <= windows[w].last) in = w;
    if (in != windows.size()) clock.start();
    add(line);
    if (in != windows.size()) {
      const double spent = clock.nsecsElapsed() / 1000.0;
      micros[in] += spent;
      slowest[in] = std::max(slowest[in], spent);
    }
  }
  std::printf("%s: %lld lines in %.1f s\n", what, total, overall.elapsed() / 1000.0);
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const double lines = static_cast<double>(windows[w].last - windows[w].first + 1);
    std::printf("  lines %lld..%lld: %.1f us per line, slowest line %.0f us\n", windows[w].first,
                windows[w].last, micros[w] / lines, slowest[w]);
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace morwick

int main(int argc, char** argv) {
  using namespace morwick;
  const long long total = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  TApplication application(qt_argc, argv);

  const auto logs = std::filesystem::temp_directory_path() / "morwick-activity-bench";
  std::filesystem::remove_all(logs);
  TLogFile::Environment environment;
  environment.log_folder = QString::fromStdString(logs.string()).toStdU16String();
  InitializeMorwickWN(environment);
  Form1 = new TForm1();
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) return 1;

  // Windows of 10,000 lines (a few batches each) ending at the marks.
  std::vector<Window> windows = {{1, std::min(total, 10000LL)}};
  for (long long mark : {100000LL, 1000000LL})
    if (mark <= total) windows.push_back({mark - 9999, mark});

  RunObserver& host = TForm1Access::Observer(*Form1);
  const std::u16string sender = Form1->ClassName();
  Measure("activity line (general log record + AddLog + pump)", total, windows,
          [&](long long line) {
            const std::u16string text = SampleLine(line);
            GvLogFileObj->Write(sender, text, lgInfomation);
            host.AddLog(text);
            host.PumpEvents();
          });

  ActivityLogModel view_only(ActivityLogModel::kDefaultCapacity);
  TLineListView list(nullptr, 0);
  list.setModel(&view_only);
  list.resize(513, 466);
  list.show();
  if (!QTest::qWaitForWindowExposed(&list)) return 1;
  Measure("view alone (line + pump)", total, windows, [&](long long line) {
    view_only.Add(QString::fromStdU16String(SampleLine(line)));
    QCoreApplication::processEvents();
  });

  StopMorwick();
  std::filesystem::remove_all(logs);
  return 0;
}
