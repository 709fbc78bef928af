// The README's screenshot: the main window at its restored size after a
// real transform run over a small sample attachment store in a temporary
// folder, saved as a PNG.
//
// Usage: morwick_screenshot_demo --screenshot-demo FILE
// Anything else prints the usage and exits with 2. Nothing outside the
// temporary folder is touched, and the folder is removed at the end.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ui/form1.h"
#include "ui/form1_access.h"
#include "ui/handler_guard.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"

namespace morwick {

namespace {

void MakeSampleStore(const std::filesystem::path& store) {
  const char* const files[] = {
      "2016/01/견적서_2016.xlsx", "2016/01/report.docx",   "2016/02/회의록.hwp",
      "2016/02/photo.jpg",        "2017/05/contract.pdf",  "2017/05/already^pdfcv++",
      "2017/11/README",           "2017/11/발표자료.pptx", "2018/03/설계도면.dwg",
      "2018/03/budget.xlsx",
  };
  for (const char* file : files) {
    const std::filesystem::path path = store / std::filesystem::u8path(file);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "sample";
  }
}

int Run(const QString& output) {
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / "morwick-screenshot-demo";
  std::filesystem::remove_all(temp);
  const std::filesystem::path store = temp / "corvane" / "attach";
  MakeSampleStore(store);

  TLogFile::Environment environment;
  environment.log_folder = QString::fromStdString((temp / "logs").string()).toStdU16String();
  InitializeMorwickWN(environment);
  Form1 = new TForm1();
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) return 1;

  TForm1Access::AddPickedFolder(*Form1, QString::fromStdString(store.string()).toStdU16String());
  TForm1Access::StartWork(*Form1);
  TForm1Access::FlushActivity(*Form1);
  QTest::qWait(200);

  const bool saved = Form1->grab().save(output, "PNG");
  StopMorwick();
  std::filesystem::remove_all(temp);
  if (!saved) std::fprintf(stderr, "could not write %s\n", output.toLocal8Bit().constData());
  return saved ? 0 : 1;
}

}  // namespace
}  // namespace morwick

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--screenshot-demo") != 0) {
    std::fprintf(stderr, "usage: %s --screenshot-demo FILE\n", argc > 0 ? argv[0] : "demo");
    return 2;
  }
  int qt_argc = 1;
  morwick::TApplication application(qt_argc, argv);
  return morwick::Run(QString::fromLocal8Bit(argv[2]));
}
