#include "ui/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "log/format.h"
#include "platform/error.h"
#include "ui/application_title.h"
#include "ui/handler_guard.h"
#include "ui/line_views.h"
#include "ui/morwick_wn.h"
#include "ui/panels.h"

namespace morwick {
namespace {

constexpr char16_t kCaption[] = u"Corvane  그룹웨어 파일확장자변형유틸 - 랜섬웨어 대응용도";
constexpr char16_t kNoFoldersMessage[] = u"작업대상폴더가 추가되지 않았습니다";
// A run whose records cannot be written renames nothing: the records are
// the operator's only account of the moves.
constexpr char16_t kLogsNotWritableMessage[] =
    u"로그 파일을 쓸 수 없어 작업을 시작하지 않았습니다. 아무 파일도 변경되지 않았습니다.\n\n"
    u"로그 폴더: %s\n\n"
    u"쓰기 권한이 없는 폴더(예: Program Files)에 프로그램이 있거나, "
    u"다른 Morwick이 오늘의 로그 파일을 사용 중일 수 있습니다.";

constexpr QSize kRestoredClientSize(974, 631);
constexpr int kTopBandHeight = 102;
constexpr int kLeftPanelWidth = 458;
constexpr int kSplitterWidth = 3;
constexpr int kBarHeight = 63;  // the folder bar and the log bar
constexpr int kFolderListItemHeight = 12;
constexpr QRgb kNoticeColour = 0x4D4D4D;  // RGB (77, 77, 77)

QString Text(const char16_t* text) { return QString::fromUtf16(text); }

// The window's two faces, "굴림" and "맑은 고딕", are Windows fonts, each
// asked for by its Korean and its English name. On Windows each face falls
// back to the other (Gulim comes with the Korean fonts, Malgun Gothic with
// every Windows since Vista), then to whatever the system's font matching
// finds for Hangul. Elsewhere the Korean fonts that set-up installs
// (Debian's fonts-nanum) stand in, so Hangul is never drawn as boxes.
QFont KoreanFont(const QStringList& families, int pixel_size) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixel_size);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

QStringList GulimFamilies() {
  const QStringList gulim = {Text(u"굴림"), QStringLiteral("Gulim")};
#ifdef _WIN32
  return gulim + QStringList{Text(u"맑은 고딕"), QStringLiteral("Malgun Gothic")};
#else
  return gulim + QStringList{QStringLiteral("NanumGothic")};
#endif
}

QStringList MalgunGothicFamilies() {
  const QStringList malgun = {Text(u"맑은 고딕"), QStringLiteral("Malgun Gothic")};
#ifdef _WIN32
  return malgun + QStringList{Text(u"굴림"), QStringLiteral("Gulim")};
#else
  return malgun + QStringList{QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")};
#endif
}

QFont GulimFont(int pixel_size) { return KoreanFont(GulimFamilies(), pixel_size); }

QFont MalgunGothicFont(int pixel_size) { return KoreanFont(MalgunGothicFamilies(), pixel_size); }

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char16_t* caption,
                        const QRect& geometry) {
  auto* button = Named(new QPushButton(Text(caption), parent), name);
  button->setGeometry(geometry);
  return button;
}

// The longest the drawn bars and labels lag behind a run: ten updates a
// second read as smooth progress.
constexpr int kRunStateIntervalMs = 100;
// During a run the activity lines go to the view with each of those
// updates while they come slowly enough to be read; faster, with every
// third. Each batch costs the view a layout of all its rows and a paint of
// a page of new ones, a few milliseconds that ten times a second were a
// few hundredths of a run over a local disk.
constexpr int kReadableLinesPerRunState = 20;
constexpr int kRunStatesPerActivityBatch = 3;

TProgressBar* MakeProgressBar(QWidget* parent, const char* name, const QRect& geometry) {
  auto* bar = Named(new TProgressBar(parent), name);
  bar->setGeometry(geometry);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFocusPolicy(Qt::NoFocus);
  return bar;
}

TLabel* MakeLabel(QWidget* parent, const char* name, const char16_t* text, QPoint position) {
  auto* label = Named(new TLabel(Text(text), parent), name);
  label->move(position);
  return label;
}

// The picker shows folders only, yet its model describes every file of each
// folder it reads, with a look-up in the MIME database per file (which reads
// the file when its name says nothing): seconds of work right after a
// folder of thousands of attachments was picked. Files get a plain word.
class FolderPickerIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    return info.isFile() ? QStringLiteral("File") : QFileIconProvider::type(info);
  }
};

// Never freed: the picker, a child of the window, outlives the window's own
// members, and its model asks the provider until it is gone.
QAbstractFileIconProvider* FolderPickerIcons() {
  static auto* const provider = new FolderPickerIconProvider;
  return provider;
}

void FillBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

bool g_widget_folder_picker_for_tests = false;

}  // namespace

void SetWidgetFolderPickerForTests(bool on) { g_widget_folder_picker_for_tests = on; }

bool UsesSystemFolderPicker() {
#ifdef _WIN32
  return !g_widget_folder_picker_for_tests;
#else
  return false;
#endif
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(Text(kCaption));
  setFont(GulimFont(12));
  FillBackground(this, palette().color(QPalette::Button));

  folder_model_ = new FolderListModel(this);
  activity_model_ = new ActivityLogModel(ActivityLogModel::kDefaultCapacity, this);
  run_state_timer_.setInterval(kRunStateIntervalMs);
  connect(&run_state_timer_, &QTimer::timeout, this,
          [this] { RunHandler([this] { ShowRunProgress(); }); });

  BuildTopBand();
  Splitter1 = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
  Splitter1->setHandleWidth(kSplitterWidth);
  BuildLeftPanel();
  BuildRightPanel();
  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(Panel3);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes(
      {kLeftPanelWidth, kRestoredClientSize.width() - kLeftPanelWidth - kSplitterWidth});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel5);
  layout->addWidget(Splitter1, 1);

  BuildPopupMenu();
  SetFocusOrder();
  ConnectHandlers();
  PlaceRestored();
}

TForm1::~TForm1() = default;

void TForm1::BuildTopBand() {
  Panel5 = Named(new TPanel(this), "Panel5");
  Panel5->setFixedHeight(kTopBandHeight);
  FillBackground(Panel5, Qt::white);
  Panel5->setFont(MalgunGothicFont(13));
  QPalette palette = Panel5->palette();
  palette.setColor(QPalette::WindowText, QColor(kNoticeColour));
  Panel5->setPalette(palette);

  Label1 = MakeLabel(Panel5, "Label1",
                     u"※. 랜섬웨어는 다양한 종류(확장자)의 파일을 감염 대상으로 하지만 해당 "
                     u"종류가 아닌 파일은 감염되지 않습니다.",
                     {24, 8});
  Label2 = MakeLabel(Panel5, "Label2",
                     u"※. Corvane 그룹웨어는 서버에 저장되는 파일을 자동으로 변형하여 랜섬웨어 "
                     u"감염 대상에서 회피하는 기능이 제공됩니다.",
                     {24, 31});
  Label3 = MakeLabel(Panel5, "Label3",
                     u"※. 본 프로그램은 과거에 Corvane에 첨부하여 서버에 저장된 파일의 확장자를 "
                     u"일괄 변환하는 기능을 제공합니다.",
                     {24, 54});
  Label4 = MakeLabel(Panel5, "Label4",
                     u"※. Corvane와 관련없는 폴더를 선택하여 변형하지 않도록 주의하시기 바랍니다. ",
                     {24, 76});
  LHomePage = Named(new TLinkLabel(Text(kHomePageAddress), Panel5), "LHomePage");
  LHomePage->move(829, 79);
  Panel5->AnchorRight(LHomePage, 13);
}

void TForm1::BuildLeftPanel() {
  Panel1 = Named(new TPanel(Splitter1), "Panel1");
  lvPathList = Named(new TListBoxView(Panel1, kFolderListItemHeight), "lvPathList");
  lvPathList->setModel(folder_model_);
  lvPathList->setContextMenuPolicy(Qt::CustomContextMenu);

  Panel2 = Named(new TPanel(Panel1), "Panel2");
  Panel2->setFixedHeight(kBarHeight);
  Button1 = MakeButton(Panel2, "Button1", u"폴더추가", {5, 8, 84, 41});
  Button4 = MakeButton(Panel2, "Button4", u"폴더 Clear", {91, 8, 75, 41});
  Button2 = MakeButton(Panel2, "Button2", u"파일확장자 변형작업 시작", {194, 8, 157, 42});
  Button3 = MakeButton(Panel2, "Button3", u"원본파일복원", {353, 8, 90, 42});

  auto* layout = new QVBoxLayout(Panel1);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lvPathList, 1);
  layout->addWidget(Panel2);

  FileOpenDialog1 = Named(new QFileDialog(this), "FileOpenDialog1");
  FileOpenDialog1->setFileMode(QFileDialog::Directory);
  FileOpenDialog1->setOptions(QFileDialog::ShowDirsOnly);
  ChooseFolderPickerKind();
  FileOpenDialog1->setIconProvider(FolderPickerIcons());
  WatchWithPicker(false);
  // Enter in the picker's name field, with its completion pop-up open,
  // closes the picker but not the pop-up, a window of its own that would
  // then take the operator's next click in the main window just to close.
  connect(FileOpenDialog1, &QDialog::finished, this, [this] {
    for (QCompleter* completer : FileOpenDialog1->findChildren<QCompleter*>())
      if (completer->popup()->isVisible()) completer->popup()->hide();
  });
}

void TForm1::BuildRightPanel() {
  Panel3 = Named(new TPanel(Splitter1), "Panel3");
  reLog = Named(new TLineListView(Panel3, 0), "reLog");
  reLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
  reLog->setFont(MalgunGothicFont(12));
  reLog->setModel(activity_model_);

  Panel4 = Named(new TPanel(Panel3), "Panel4");
  Panel4->setFixedHeight(kBarHeight);
  LPath = MakeLabel(Panel4, "LPath", u"경로명", {16, 11});
  LFileName = MakeLabel(Panel4, "LFileName", u"파일명", {16, 29});
  pgbPath = MakeProgressBar(Panel4, "pgbPath", {16, 47, 96, 11});
  pgbFile = MakeProgressBar(Panel4, "pgbFile", {118, 47, 96, 11});
  bbStopWork = MakeButton(Panel4, "bbStopWork", u"작업중지", {448, 8, 59, 41});
  Panel4->AnchorRight(bbStopWork, 6);
  // A long path or name is cut in the middle rather than run under the button.
  for (TLabel* label : {LPath, LFileName}) label->ElideMiddleBefore(bbStopWork, 8);

  auto* layout = new QVBoxLayout(Panel3);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(reLog, 1);
  layout->addWidget(Panel4);
}

void TForm1::BuildPopupMenu() {
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  N1 = Named(PopupMenu1->addAction(Text(u"선택폴더 제외")), "N1");
}

void TForm1::SetFocusOrder() {
  QWidget* const cycle[] = {Button1, Button2, Button3, Button4, lvPathList, reLog, bbStopWork};
  for (std::size_t i = 0; i + 1 < std::size(cycle); ++i) setTabOrder(cycle[i], cycle[i + 1]);
}

void TForm1::PlaceRestored() {
  QRect restored(QPoint(0, 0), kRestoredClientSize);
  if (const QScreen* display = screen()) restored.moveCenter(display->availableGeometry().center());
  setGeometry(restored);
}

void TForm1::ConnectHandlers() {
  const auto on_click = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { Dispatch([&] { (this->*handler)(button); }); });
  };
  on_click(Button1, &TForm1::Button1Click);
  on_click(Button2, &TForm1::Button2Click);
  on_click(bbStopWork, &TForm1::bbStopWorkClick);
  on_click(Button3, &TForm1::Button3Click);
  on_click(Button4, &TForm1::Button4Click);
  connect(LHomePage, &TLinkLabel::clicked, this,
          [this] { Dispatch([this] { LHomePageClick(LHomePage); }); });
  connect(N1, &QAction::triggered, this, [this] { Dispatch([this] { N1Click(N1); }); });
  connect(lvPathList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(lvPathList->viewport()->mapToGlobal(at)); });
}

void TForm1::Dispatch(const std::function<void()>& handler) {
  RunHandler(handler);
  if (RunningHandlers() == 0 && close_requested_) {
    close_requested_ = false;
    close();
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (RunningHandlers() > 0) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// ---- handlers ----

void TForm1::Button1Click(QObject*) {
  if (const auto picked = PickFolder()) AddPickedFolder(*picked);
}

void TForm1::Button2Click(QObject*) { ConfirmRun(RunDirection::kTransform); }

void TForm1::bbStopWorkClick(QObject*) { FStopWorkFlag.Request(); }

void TForm1::Button3Click(QObject*) { ConfirmRun(RunDirection::kRestore); }

void TForm1::LHomePageClick(QObject*) { GfOpenURL(LHomePage->text().toStdU16String()); }

void TForm1::Button4Click(QObject*) { folder_model_->Clear(); }

void TForm1::N1Click(QObject*) {
  const int selected = SelectedPosition();
  if (selected < 0) return;
  folder_model_->DeleteAt(selected);
}

// ---- the folder list ----

// The picker's folder model watches every folder it has read and reads a
// whole folder again for each change in it, the picker shown or not. A run
// in folders picked from inside them (the usual way to pick one) then paid
// for a fresh read of the folder in nearly every pump: 20 to 30 seconds
// instead of one for 20,000 files. So the model watches only while the
// picker is open. It read the folders it holds while it was not watching,
// so the picker leaves them first: the folder it then opens is read anew.
void TForm1::WatchWithPicker(bool watch) {
  if (auto* model = FileOpenDialog1->findChild<QFileSystemModel*>())
    model->setOption(QFileSystemModel::DontWatchForChanges, !watch);
}

// Windows users know their system's folder picker, which Qt opens in place
// of its own wherever the platform has one (the offscreen platform has
// none, and gets Qt's widget dialog). Elsewhere Qt's own dialog is the same
// on every desktop.
void TForm1::ChooseFolderPickerKind() {
  FileOpenDialog1->setOption(QFileDialog::DontUseNativeDialog, !UsesSystemFolderPicker());
}

std::optional<std::u16string> TForm1::PickFolder() {
  ChooseFolderPickerKind();
  WatchWithPicker(true);
  const QString shown = FileOpenDialog1->directory().absolutePath();
  FileOpenDialog1->setDirectory(QString());  // the computer, above every folder
  if (last_picked_.isEmpty())
    FileOpenDialog1->setDirectory(shown);
  else
    FileOpenDialog1->selectFile(last_picked_);
  const int answer = FileOpenDialog1->exec();
  WatchWithPicker(false);
  if (answer != QDialog::Accepted) return std::nullopt;
  const QStringList picked = FileOpenDialog1->selectedFiles();
  if (picked.isEmpty()) return std::nullopt;
  last_picked_ = picked.first();
  return QDir::toNativeSeparators(last_picked_).toStdU16String();
}

void TForm1::AddPickedFolder(const std::u16string& path) {
  try {
    AddFolderTree(Folders(), path);
  } catch (...) {
    folder_model_->AnnounceAppended();
    throw;
  }
  folder_model_->AnnounceAppended();
}

TargetFolderList& TForm1::Folders() const { return folder_model_->List(); }

int TForm1::SelectedPosition() const {
  const QModelIndexList selected = lvPathList->selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// ---- the runs ----

void TForm1::ConfirmRun(RunDirection direction) {
  if (Folders().Count() == 0) {
    ShowPlainMessage(Text(kNoFoldersMessage));
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, ExecutableFileName(),
                  QString::fromStdU16String(ConfirmationQuestion(direction, Folders().Count())),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowModality(Qt::WindowModal);
  if (box.exec() != QMessageBox::Yes) return;
  if (const TLogFile* log = DayLogNotOpen(Logs())) {
    ShowPlainMessage(QString::fromStdU16String(FormatText(kLogsNotWritableMessage,
                                                          {log->GetLogPath()})));
    return;
  }
  if (direction == RunDirection::kTransform)
    StartWork();
  else
    StartRestoreWork();
}

RunLogs TForm1::Logs() const {
  if (GvLogFileObj == nullptr || GvLogProcObj == nullptr)
    throw Exception(u"The log objects do not exist");
  return RunLogs{*GvLogFileObj, *GvLogProcObj};
}

// While a run goes on, the window flushes the activity lines itself, with
// the bars and labels, rather than on the model's own timer: each 100 ms
// then has one paint, not one for the lines and another for the rest.
template <typename Run>
void TForm1::ShownAfterwards(Run run) {
  struct ShowOnExit {
    TForm1& form;
    ~ShowOnExit() {
      form.ShowRunState();
      if (--form.runs_going_ > 0) return;
      form.run_state_timer_.stop();
      form.activity_model_->SetFlushedByCaller(false);
    }
  };
  if (runs_going_++ == 0) {
    activity_model_->SetFlushedByCaller(true);
    run_state_timer_.start();
  }
  ShowOnExit show_on_exit{*this};
  run();
}

RunInput TForm1::WindowRunInput(RunDirection direction) {
  return RunInput{.direction = direction,
                  .folders = Folders(),
                  .stop = FStopWorkFlag,
                  .sender_name = ClassName()};
}

void TForm1::StartWork() {
  ShownAfterwards([this] { RunFolders(WindowRunInput(RunDirection::kTransform), *this, Logs()); });
}

void TForm1::StartRestoreWork() {
  ShownAfterwards([this] { RunFolders(WindowRunInput(RunDirection::kRestore), *this, Logs()); });
}

// ---- RunObserver ----

// The window goes on as its log rules say (the record is dropped, the day
// file opened again at the next record), but the operator is told once, in
// an activity line.
bool TForm1::RecordLost(const std::u16string&) { return true; }

TProgressBar* TForm1::Bar(RunProgressBar bar) const {
  return bar == RunProgressBar::kPath ? pgbPath : pgbFile;
}

// The bars and labels take a run's state at once and draw it in the pumps,
// every kRunStateIntervalMs (run_state_timer_), and when the run ends.
void TForm1::SetProgressPosition(RunProgressBar bar, int position) {
  const int maximum = bar == RunProgressBar::kPath ? path_maximum_ : file_maximum_;
  // Like the native bar: a position outside the range stands at its end.
  Bar(bar)->SetValueLater(std::clamp(position, 0, maximum));
}

void TForm1::SetProgressMax(RunProgressBar bar, int maximum) {
  maximum = std::max(0, maximum);
  (bar == RunProgressBar::kPath ? path_maximum_ : file_maximum_) = maximum;
  const int position = std::max(0, Bar(bar)->value());
  // A range of 0..0 would make QProgressBar draw a busy indicator; 0..1 at
  // position 0 draws the empty bar the native control shows.
  Bar(bar)->setMaximum(std::max(1, maximum));
  Bar(bar)->SetValueLater(std::min(position, maximum));
}

void TForm1::SetLabelText(RunLabel label, const std::u16string& text) {
  (label == RunLabel::kPath ? LPath : LFileName)->SetTextLater(text);
}

void TForm1::ShowRunState() {
  activity_model_->Flush();
  run_states_shown_ = 0;
  ShowBarsAndLabels();
}

void TForm1::ShowRunProgress() {
  if (++run_states_shown_ >= kRunStatesPerActivityBatch ||
      activity_model_->Waiting() <= kReadableLinesPerRunState) {
    ShowRunState();
  } else {
    ShowBarsAndLabels();
  }
}

void TForm1::ShowBarsAndLabels() {
  pgbPath->ShowLatest();
  pgbFile->ShowLatest();
  LPath->ShowLatest();
  LFileName->ShowLatest();
}

void TForm1::AddLog(const std::u16string& Msg) { activity_model_->Add(std::u16string_view(Msg)); }

void TForm1::PumpEvents() { QCoreApplication::processEvents(); }

}  // namespace morwick
