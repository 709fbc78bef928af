// The form unit's start-up and shutdown order, and the branches of the two
// shell-open functions, checked through a shell that opens nothing.
#include "ui/morwick_wn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <tuple>

#include "platform/error.h"
#include "ui/form1.h"
#include "ui/panels.h"
#include "ui/shell.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

// ---- start-up and shutdown ----

// Notes what exists at the moment the main window is first shown.
class FirstShowWatcher : public QObject {
 public:
  explicit FirstShowWatcher(std::filesystem::path logs) : logs_(std::move(logs)) {}

  // The fields below keep these starting values unless a show is seen, so a test has to check
  // shown before it trusts the others.
  bool shown = false;
  bool logs_existed = false;
  QStringList processing_log;
  bool general_log_existed = false;

 protected:
  // Installed on the application object, so it sees the events of every widget and picks out the
  // first Show of a TForm1. A filter runs before the event is delivered, so the log is read before
  // the window has handled its own show event. Returning false lets the event go on to the window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shown && event->type() == QEvent::Show && qobject_cast<TForm1*>(watched)) {
      shown = true;
      logs_existed = GvLogFileObj != nullptr && GvLogProcObj != nullptr;
      processing_log = ReadLogLines(logs_ / testing::FromBytes(kProcessingLogName));
      general_log_existed = std::filesystem::exists(logs_ / testing::FromBytes(kGeneralLogName));
    }
    return false;
  }

 private:
  std::filesystem::path logs_;
};

TEST(StartUpTest, ProcessingLogHeaderExistsBeforeWindowShowsThenShownMaximized) {
  testing::TempFolder logs;
  // Fixes the time that the header line below is expected to carry. The environment only points at
  // the clock, which therefore has to live until the logs are freed in StopMorwick.
  testing::FixedClock clock{kClockTime};
  TLogFile::Environment environment;
  environment.log_folder = logs.Text();
  environment.clock = &clock;
  FirstShowWatcher watcher(logs.root());
  // Has to be in place before StartMorwick, because the window's first show happens inside that
  // call.
  qApp->installEventFilter(&watcher);

  StartMorwick(environment);
  qApp->removeEventFilter(&watcher);

  ASSERT_TRUE(watcher.shown);
  EXPECT_TRUE(watcher.logs_existed);
  // Exactly the two lines of the header block: at the first show nothing else has been written to
  // this log.
  ASSERT_EQ(watcher.processing_log.size(), 2);
  EXPECT_EQ(watcher.processing_log[0], QString(88, QLatin1Char('*')));
  EXPECT_EQ(watcher.processing_log[1],
            QStringLiteral("[10:20:30 400] Application Log(Pid:%1)(Ver )").arg(getpid()));
  EXPECT_FALSE(watcher.general_log_existed) << "the general log opens at its first record";
  EXPECT_TRUE(Form1->windowState() & Qt::WindowMaximized);
  StopMorwick();
}

TEST(StartUpTest, ShutdownDestroysWindowBeforeFreeingBothLogs) {
  testing::TempFolder logs;
  TLogFile::Environment environment;
  environment.log_folder = logs.Text();
  StartMorwick(environment);
  // Starts out false, so the test also fails if the destroyed signal never comes.
  bool logs_alive_at_window_end = false;
  // QObject emits destroyed from its own destructor, which runs after TForm1's. Logs that still
  // exist at that point have outlived all of the window's own clean-up code.
  QObject::connect(Form1, &QObject::destroyed, [&] {
    logs_alive_at_window_end = GvLogFileObj != nullptr && GvLogProcObj != nullptr;
  });

  StopMorwick();

  EXPECT_TRUE(logs_alive_at_window_end);
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(GvLogFileObj, nullptr);
  EXPECT_EQ(GvLogProcObj, nullptr);
}

// ---- Qt's own texts in Korean ----

// Qt's Korean translation where a Windows build puts it beside the program
// or where Debian's qt6-translations-l10n installs it; empty when neither
// has it.
QString InstalledQtKoreanTranslation() {
  // Names the two folders itself instead of asking QtTranslationFolders. If that function returned
  // wrong folders, the test using this one would fail and not merely be skipped.
  for (const QString& folder : {QCoreApplication::applicationDirPath() + "/translations",
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
    if (QFileInfo::exists(folder + "/qtbase_ko.qm")) return folder + "/qtbase_ko.qm";
  return {};
}

// Probes one text of Qt's own: translate answers with the source text "Cancel" when no installed
// translator knows it, so the result shows whether the translation is in effect.
QString QtCancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST(StartUpTest, QtsOwnTextsAreKoreanWhileTheWindowIsUpOurCaptionsUnchanged) {
  if (InstalledQtKoreanTranslation().isEmpty())
    GTEST_SKIP() << "no qtbase_ko.qm in translations/ beside the test program nor in "
                 << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
                 << " (scripts/deps.sh installs Debian's qt6-translations-l10n)";
  testing::TempFolder logs;
  TLogFile::Environment environment;
  environment.log_folder = logs.Text();
  StartMorwick(environment);

  // The texts are copied out while the dialog is open, since its widgets need not exist once the
  // click has returned. A widget that is not found leaves its text empty, and the comparison below
  // then fails.
  struct {
    QString title, name_label, accept, cancel;
  } picker_seen;
  ModalAnswerer modal;
  // The answer is arranged before the click, because the click returns only after the modal dialog
  // has closed.
  modal.Expect([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    picker_seen.title = picker->windowTitle();
    // The label and the button box are found by the object names that Qt's own dialog gives its
    // children.
    if (auto* label = picker->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
      picker_seen.name_label = label->text();
    if (auto* buttons = picker->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
      // The accept button is the standard Open button even though its caption reads "선택(&C)", so
      // it is looked up by its kind and not by its text.
      if (QPushButton* accept = buttons->button(QDialogButtonBox::Open))
        picker_seen.accept = accept->text();
      if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
        picker_seen.cancel = cancel->text();
    }
    // Closes the picker without choosing a folder, which lets the click below return.
    picker->reject();
  });
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  // Shows that the picker really opened and that the lambda was used up.
  EXPECT_EQ(modal.Unanswered(), 0);
  EXPECT_EQ(picker_seen.title, QStringLiteral("디렉터리 찾기"));
  EXPECT_EQ(picker_seen.name_label, QStringLiteral("디렉터리:"));
  EXPECT_EQ(picker_seen.accept, QStringLiteral("선택(&C)"));
  EXPECT_EQ(picker_seen.cancel, QStringLiteral("취소"));
  // The window's own texts are no Qt texts to translate.
  EXPECT_EQ(Form1->windowTitle(),
            QStringLiteral("Corvane  그룹웨어 파일확장자변형유틸 - 랜섬웨어 대응용도"));
  EXPECT_EQ(Form1->Button1->text(), QStringLiteral("폴더추가"));
  EXPECT_EQ(Form1->N1->text(), QStringLiteral("선택폴더 제외"));

  StopMorwick();
  EXPECT_EQ(QtCancelText(), "Cancel") << "Qt's Korean texts outlived the window";
}

// A folder without a translation Qt can load is no error: Qt's texts stay
// English, and the next folder is tried.
TEST(QtKoreanTranslationTest, FolderWithoutOneThatLoadsLeavesQtsTextsEnglish) {
  // One folder for each way to fail: "none" exists without the file, "broken" holds a file that
  // QTranslator refuses to load, and "missing" was never made.
  testing::TempFolder folders;
  folders.MakeFolder("none");
  folders.WriteFile("broken/qtbase_ko.qm", "not a translation");
  const QStringList tried = {QString::fromStdU16String(folders.Text("none")),
                             QString::fromStdU16String(folders.Text("broken")),
                             QString::fromStdU16String(folders.Text("missing"))};
  EXPECT_FALSE(InstallQtKoreanTranslation(tried));
  EXPECT_EQ(QtCancelText(), "Cancel");
  // Nothing is installed at this point, so this call exercises the early return on a null
  // translator.
  RemoveQtKoreanTranslation();

  const QString installed = InstalledQtKoreanTranslation();
  if (installed.isEmpty()) return;  // what follows needs a translation that loads
  // The folder that works is put fourth, so the loop has to get past all three failures to reach
  // it.
  EXPECT_TRUE(InstallQtKoreanTranslation(tried + QStringList{QFileInfo(installed).path()}));
  EXPECT_EQ(QtCancelText(), QStringLiteral("취소"));
  RemoveQtKoreanTranslation();
  EXPECT_EQ(QtCancelText(), "Cancel");
}

// ---- the shell-open functions ----

class FakeShell : public Shell {
 public:
  // Returned for each request unless throws is set; tests change it to play other shell answers.
  int result = kShellAccepted;
  bool throws = false;
  std::vector<ShellRequest> requests;

  int Execute(const ShellRequest& request) override {
    // Recorded before the throw, so that requests ending in an exception are counted too.
    requests.push_back(request);
    if (throws) throw Exception(u"the shell broke");
    return result;
  }
};

// Puts a recording shell in place of the current one for the length of a test. The fake is a
// member and dies with the fixture, so TearDown has to put the previous shell back. It undoes
// SetUp in reverse order, the shell first and then the window.
class ShellOpenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    previous_ = SetShell(&shell_);
  }
  void TearDown() override {
    SetShell(previous_);
    WindowTest::TearDown();
  }
  std::uintptr_t WindowHandle() const {
    return static_cast<std::uintptr_t>(Form1->windowHandle()->winId());
  }

  FakeShell shell_;
  Shell* previous_ = nullptr;
};

enum class Branch { kShellOpensText, kBrowserGetsText };
// GoogleTest finds this by argument lookup and uses it to print the parameter readably in failure
// messages.
void PrintTo(Branch branch, std::ostream* out) {
  *out << (branch == Branch::kShellOpensText ? "shell opens text" : "browser gets text");
}

struct UrlRow {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
  // to be unique among the rows.
  const char* name;
  const char16_t* url;
  Branch branch;
  friend void PrintTo(const UrlRow& row, std::ostream* out) { *out << row.name; }
};

class GfOpenURLBranchTest : public ShellOpenTest, public ::testing::WithParamInterface<UrlRow> {};

TEST_P(GfOpenURLBranchTest, TextGoesToShellOrToBrowserProgram) {
  const std::u16string url = GetParam().url;
  EXPECT_EQ(GfOpenURL(url), kShellAccepted);

  ASSERT_EQ(shell_.requests.size(), 1u);
  const ShellRequest& request = shell_.requests[0];
  // Neither shell-open function sets the verb or the show command, so these two checks pin the
  // defaults of ShellRequest.
  EXPECT_EQ(request.verb, u"open");
  EXPECT_EQ(request.show_command, 1);
  if (GetParam().branch == Branch::kShellOpensText) {
    EXPECT_EQ(request.file, url);
    EXPECT_EQ(request.parameters, std::nullopt);
    EXPECT_EQ(request.directory, std::nullopt);
    // GfOpenURL passes 0 as the parent on this branch, even though the main window exists during
    // the test.
    EXPECT_EQ(request.owner_window, 0u);
  } else {
    EXPECT_EQ(request.file, u"iexplore.exe");
    EXPECT_EQ(request.parameters, std::optional<std::u16string>(url));
    EXPECT_EQ(request.directory, std::optional<std::u16string>(u""));  // empty, not null
    EXPECT_EQ(request.owner_window, WindowHandle());
    // Without this check, two handles that were both zero would count as a match.
    EXPECT_NE(request.owner_window, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GfOpenURLBranchTest,
    ::testing::Values(UrlRow{"www_in_capitals", u"WWW.MORWICK.EXAMPLE", Branch::kShellOpensText},
                      UrlRow{"www_mixed_case_inside", u"see wWw.x", Branch::kShellOpensText},
                      UrlRow{"scheme_separator", u"ftp://files.example/a", Branch::kShellOpensText},
                      UrlRow{"separator_anywhere", u"odd ://text", Branch::kShellOpensText},
                      UrlRow{"neither", u"morwick.example", Branch::kBrowserGetsText},
                      UrlRow{"www_without_its_dot", u"wwwexample", Branch::kBrowserGetsText},
                      UrlRow{"capital_separator_free", u"HTTP:/x", Branch::kBrowserGetsText},
                      UrlRow{"empty", u"", Branch::kBrowserGetsText}),
    [](const auto& info) { return std::string(info.param.name); });

// The message rule, for every shell result, on both branches.
class GfOpenURLResultTest : public ShellOpenTest,
                            public ::testing::WithParamInterface<std::tuple<Branch, int>> {};

// Spelled out as numbers instead of the kShell constants, so that a constant with a wrong value
// makes the test fail.
bool ShowsMessage(int result) {
  return result == 0 || result == 2 || result == 3 || result == 11 || result == 31;
}

TEST_P(GfOpenURLResultTest, FiveErrorResultsShowMessageEveryResultReturned) {
  const auto [branch, result] = GetParam();
  const std::u16string url =
      branch == Branch::kShellOpensText ? u"https://www.morwick.example" : u"no address";
  shell_.result = result;
  MessageBoxSeen seen;
  // Arranged before the call, which blocks while the box is open, and only for the results that
  // should bring one up.
  if (ShowsMessage(result)) modal_.PressInMessageBox(QMessageBox::Ok, &seen);

  EXPECT_EQ(GfOpenURL(url), result);

  if (ShowsMessage(result)) {
    EXPECT_EQ(seen.text.toStdString(), "실행에러");
    EXPECT_EQ(seen.title.toStdString(), "ui_tests");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  }
  // An unexpected box fails the test in TearDown.
}

// Two branches times nine results give 18 tests: ten expect the box, and eight, for 5, 32, 33 and
// 42, expect silence. The 5 shows that a low number outside the list is returned without a
// message.
INSTANTIATE_TEST_SUITE_P(Results, GfOpenURLResultTest,
                         ::testing::Combine(::testing::Values(Branch::kShellOpensText,
                                                              Branch::kBrowserGetsText),
                                            ::testing::Values(0, 2, 3, 5, 11, 31, 32, 33, 42)),
                         [](const auto& info) {
                           const bool shell = std::get<0>(info.param) == Branch::kShellOpensText;
                           // Builds names such as "shell_opens_text_result_31".
                           return std::string(shell ? "shell_opens_text_" : "browser_gets_text_") +
                                  "result_" + std::to_string(std::get<1>(info.param));
                         });

// No answer to a message box is arranged, as none may appear, although the same 11 returned by the
// shell would show one. The count of three at the end proves that every call got as far as the
// shell.
TEST_F(ShellOpenTest, ExceptionInShellGives11WithoutMessageOnBothBranches) {
  shell_.throws = true;
  EXPECT_EQ(GfOpenURL(u"https://www.morwick.example"), 11);
  EXPECT_EQ(GfOpenURL(u"plain text"), 11);
  EXPECT_EQ(GfExecuteProgram(u"prog", nullptr, nullptr, 0), 11);
  EXPECT_EQ(shell_.requests.size(), 3u);
}

TEST_F(ShellOpenTest, ExecuteProgramPassesItsArgumentsAndNullsThrough) {
  // The parameters travel as one text with their quotes intact, and 77 is an arbitrary handle that
  // the fake shell only records.
  EXPECT_EQ(GfExecuteProgram(u"tool", u"-a \"b c\"", u"/srv", 77), kShellAccepted);
  EXPECT_EQ(GfExecuteProgram(u"tool", nullptr, nullptr, 0), kShellAccepted);

  ASSERT_EQ(shell_.requests.size(), 2u);
  EXPECT_EQ(shell_.requests[0].owner_window, 77u);
  EXPECT_EQ(shell_.requests[0].parameters, std::optional<std::u16string>(u"-a \"b c\""));
  EXPECT_EQ(shell_.requests[0].directory, std::optional<std::u16string>(u"/srv"));
  EXPECT_EQ(shell_.requests[1].parameters, std::nullopt);
  EXPECT_EQ(shell_.requests[1].directory, std::nullopt);
}

// The message rule holds for a direct call as well, not only for calls that come through
// GfOpenURL.
TEST_F(ShellOpenTest, ExecuteProgramShowsMessageForNotFound) {
  shell_.result = 2;
  modal_.PressInMessageBox(QMessageBox::Ok);
  EXPECT_EQ(GfExecuteProgram(u"missing", nullptr, nullptr, 0), 2);
}

TEST_F(ShellOpenTest, HomeLinkOpensItsAddressThroughShellWithoutOwner) {
  ASSERT_EQ(form().LHomePage->text().toStdString(), "https://www.morwick.example");
  Click(form().LHomePage);

  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].file, u"https://www.morwick.example");
  EXPECT_EQ(shell_.requests[0].owner_window, 0u);
  EXPECT_EQ(shell_.requests[0].parameters, std::nullopt);
}

TEST_F(ShellOpenTest, HomeLinkIgnoresShellFailureAfterMessage) {
  shell_.result = 31;
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);
  Click(form().LHomePage);
  EXPECT_EQ(seen.text.toStdString(), "실행에러");
  EXPECT_TRUE(form().isVisible());
}

// The desktop's own shell behind the functions (ShellExecuteW on Windows):
// a program that is not there is answered with "file not found", and the
// operator sees the message.
using DesktopShellOpenTest = WindowTest;

TEST_F(DesktopShellOpenTest, MissingProgramGives2AndTheMessage) {
  // Makes sure that the real shell is current and no fake from another test is still in place.
  ASSERT_NE(dynamic_cast<DesktopShell*>(&CurrentShell()), nullptr);
  testing::TempFolder tree;
  // The folder exists and only the program in it is missing, so the expected answer is "file not
  // found" and not "path not found".
  tree.MakeFolder("bin");
  MessageBoxSeen seen;
  modal_.PressInMessageBox(QMessageBox::Ok, &seen);

  EXPECT_EQ(GfExecuteProgram(QPath(tree, "bin/missing-tool").toStdU16String(), nullptr, nullptr, 0),
            kShellFileNotFound);
  EXPECT_EQ(seen.text.toStdString(), "실행에러");
}

}  // namespace
}  // namespace morwick
