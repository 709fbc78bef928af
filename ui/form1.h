// TForm1, the main window: the target folder list with its commands, the
// activity view, the progress bars and labels of a run, the stop button,
// the home link and the two run buttons.
//
// The window gives the core's run engine its folder list and stop flag as
// the run's input, and is the run's observer: the engine drives the bars,
// labels, activity lines and pump through RunObserver. Every event handler runs behind RunHandler,
// so an exception that escapes one is shown in the error box and the window goes on. A request to
// close the window while a handler runs (a run pumping events) is kept until the outermost handler
// has returned; the window stays up and working until then.
//
// Layout: sizes and positions in device-independent pixels at 96 dpi; Qt
// scales them at other pixel densities.
//
// UI thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "log/log_file.h"
#include "transform/folder_list.h"
#include "transform/run_engine.h"

class QAction;
class QFileDialog;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace morwick {

class ActivityLogModel;
class FolderListModel;
class TLabel;
class TLineListView;
class TLinkLabel;
class TListBoxView;
class TPanel;
class TProgressBar;

// The folder picker's test hook. In normal use the folder button opens the
// system's own folder picker on Windows (Qt hands the dialog to Windows)
// and Qt's widget dialog elsewhere. With the hook set it opens Qt's widget
// dialog everywhere: a window that tests find and drive like any other.
// Read each time the picker opens.
void SetWidgetFolderPickerForTests(bool on);
// Whether the folder button now asks for the system's own picker.
bool UsesSystemFolderPicker();

class TForm1 : public QWidget, public TObject, public RunObserver {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  std::u16string ClassName() const override { return u"TForm1"; }

  // Components; each one's Qt object name is its member name.
  TPanel* Panel1;
  TPanel* Panel2;
  QPushButton* Button1;
  TListBoxView* lvPathList;
  QFileDialog* FileOpenDialog1;
  QSplitter* Splitter1;
  TPanel* Panel3;
  TLineListView* reLog;
  TPanel* Panel4;
  TProgressBar* pgbPath;
  QPushButton* bbStopWork;
  TLabel* LFileName;
  TLabel* LPath;
  QPushButton* Button2;
  TPanel* Panel5;
  TLabel* Label1;
  TProgressBar* pgbFile;
  QPushButton* Button3;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLinkLabel* LHomePage;
  QPushButton* Button4;
  QMenu* PopupMenu1;
  QAction* N1;

  // Event handlers.
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void bbStopWorkClick(QObject* Sender);
  void Button3Click(QObject* Sender);
  void LHomePageClick(QObject* Sender);
  void Button4Click(QObject* Sender);
  void N1Click(QObject* Sender);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend struct TForm1Access;  // tests, the activity benchmark and the screenshot demo

  // RunObserver: the window state the runs drive.
  bool RecordLost(const std::u16string& record) override;
  void SetProgressPosition(RunProgressBar bar, int position) override;
  void SetProgressMax(RunProgressBar bar, int maximum) override;
  void SetLabelText(RunLabel label, const std::u16string& text) override;
  // A new first line of reLog.
  void AddLog(const std::u16string& Msg) override;
  // Handles every event already waiting, then returns.
  void PumpEvents() override;

  // The runs, thin over the core's run engine. Each one leaves the bars and
  // labels drawn as it left them, however it ends.
  void StartWork();
  void StartRestoreWork();
  // What the window gives a run: its folder list, its stop flag, itself as
  // the records' sender.
  RunInput WindowRunInput(RunDirection direction);
  void ConfirmRun(RunDirection direction);
  RunLogs Logs() const;

  // The folder button in two halves: the picker, then the walk.
  std::optional<std::u16string> PickFolder();
  // The system's picker or Qt's, as UsesSystemFolderPicker says.
  void ChooseFolderPickerKind();
  // Lets the picker's folder model follow changes in the folders it holds,
  // or not.
  void WatchWithPicker(bool watch);
  void AddPickedFolder(const std::u16string& path);
  TargetFolderList& Folders() const;
  int SelectedPosition() const;

  void BuildTopBand();
  void BuildLeftPanel();
  void BuildRightPanel();
  void BuildPopupMenu();
  void SetFocusOrder();
  void PlaceRestored();
  void ConnectHandlers();
  // Runs one handler behind RunHandler, then closes the window if a close
  // was asked for while handlers ran.
  void Dispatch(const std::function<void()>& handler);
  TProgressBar* Bar(RunProgressBar bar) const;
  // Draws the bars' positions and the labels' texts a run has set since
  // the last time, and hands the activity lines waiting to the view.
  void ShowRunState();
  // What the run-state timer draws: the bars and labels, and the activity
  // lines when few are waiting or every kRunStatesPerActivityBatch-th time.
  void ShowRunProgress();
  void ShowBarsAndLabels();
  // Runs `run` with the run state drawn every kRunStateIntervalMs, then
  // ShowRunState, also when `run` throws.
  template <typename Run>
  void ShownAfterwards(Run run);

  // Set by the stop button, cleared by each run at its start.
  RunStopRequest FStopWorkFlag;
  bool close_requested_ = false;
  // Holds the folder list: the window's children, which may read it until
  // they are deleted, outlive the window's own members.
  FolderListModel* folder_model_ = nullptr;
  ActivityLogModel* activity_model_ = nullptr;
  QString last_picked_;
  // The maxima the runs set; a bar itself never holds 0 (see SetProgressMax).
  int path_maximum_ = 100;
  int file_maximum_ = 100;
  // Draws the run state every kRunStateIntervalMs while a run goes on; a
  // run pumped by another (a run started from a pump) shares it.
  QTimer run_state_timer_;
  int runs_going_ = 0;
  int run_states_shown_ = 0;  // since the activity lines were last handed over
};

}  // namespace morwick
