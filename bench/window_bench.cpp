// window_bench: the window's run, timed. Starts the program as the main
// program does (the two log objects in LOGDIR, Form1 shown maximized) on
// whatever Qt platform is chosen (bench/run picks offscreen), adds each
// FOLDER with the folder button, its picker answered as an operator does
// (opening the folder itself, then confirming), then clicks the transform
// or restore button and answers its question with Yes. The run has its real
// pumps, bars, labels and activity view.
//   window_bench transform|restore LOGDIR FOLDER...
// Prints "seconds S maxrss_kb K" on standard output; the seconds cover the
// click to its end.
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "platform/text.h"
#include "ui/form1.h"
#include "ui/handler_guard.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"

namespace {

// Opens `folder` in the picker as soon as it is up, and confirms it.
void PickWhenAsked(QTimer& timer, const QString& folder) {
  QObject::disconnect(&timer, nullptr, nullptr, nullptr);
  QObject::connect(&timer, &QTimer::timeout, [&timer, folder] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (picker == nullptr) return;
    timer.stop();
    picker->setDirectory(folder);
    if (auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    static_cast<QDialog*>(picker)->accept();  // QFileDialog keeps its accept() protected
  });
  timer.start(5);
}

// Presses Yes in the confirmation as soon as it is up.
void AnswerYesWhenAsked(QTimer& timer) {
  QObject::connect(&timer, &QTimer::timeout, [&timer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer.stop();
    box->button(QMessageBox::Yes)->click();
  });
  timer.start(5);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morwick;
  if (argc < 4 ||
      (std::strcmp(argv[1], "transform") != 0 && std::strcmp(argv[1], "restore") != 0)) {
    std::fprintf(stderr, "usage: window_bench transform|restore LOGDIR FOLDER...\n");
    return 2;
  }
  const bool transform = std::strcmp(argv[1], "transform") == 0;
  int qt_argc = 1;
  TApplication application(qt_argc, argv);

  TLogFile::Environment environment;
  environment.log_folder = platform::WithTrailingDelimiter(platform::FromNative(argv[2]));
  StartMorwick(environment);
  for (int i = 0; i < 200 && !(Form1->windowHandle() && Form1->windowHandle()->isExposed()); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QTimer pick;
  for (int i = 3; i < argc; ++i) {
    // A folder that is not there would leave the picker where it stood (the
    // current folder, say), and confirming it would hand the run that
    // folder: refused before the picker opens, and what was added is
    // checked.
    const QFileInfo asked(QString::fromLocal8Bit(argv[i]));
    if (!asked.isDir()) {
      std::fprintf(stderr, "window_bench: %s is no folder; nothing run\n", argv[i]);
      return 2;
    }
    const int before = Form1->lvPathList->model()->rowCount();
    PickWhenAsked(pick, asked.absoluteFilePath());
    Form1->Button1Click(Form1->Button1);
    const QAbstractItemModel* list = Form1->lvPathList->model();
    if (list->rowCount() == before ||
        QFileInfo(list->index(before, 0).data().toString()).canonicalFilePath() !=
            asked.canonicalFilePath()) {
      std::fprintf(stderr, "window_bench: the picker did not add %s; nothing run\n", argv[i]);
      return 1;
    }
  }

  QTimer answer;
  AnswerYesWhenAsked(answer);
  const auto start = std::chrono::steady_clock::now();
  if (transform) {
    Form1->Button2Click(Form1->Button2);
  } else {
    Form1->Button3Click(Form1->Button3);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  StopMorwick();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds %.6f maxrss_kb %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
