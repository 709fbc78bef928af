// The desktop shell's mapping of its outcomes onto ShellExecuteW's results,
// on requests that open nothing on a desktop: missing things, refused
// programs, and small scripts of the test's own that note how they were
// started.
#include "ui/shell.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

class DesktopShellTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (path_changed_) qputenv("PATH", saved_path_);
  }

  int Open(const std::u16string& file, std::optional<std::u16string> parameters = std::nullopt,
           std::optional<std::u16string> directory = std::nullopt,
           const std::u16string& verb = u"open") {
    ShellRequest request;
    request.file = file;
    request.parameters = std::move(parameters);
    request.directory = std::move(directory);
    request.verb = verb;
    return shell_.Execute(request);
  }

  // A script at `relative` that writes its working folder and then each of
  // its arguments, one per line, into `output`.
  void MakeRecordingScript(const std::string& relative, const std::filesystem::path& output) {
    tree_.WriteFile(relative,
                    "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                        output.string() + ".part' && /bin/mv '" + output.string() + ".part' '" +
                        output.string() + "'\n");
    std::filesystem::permissions(tree_.root() / relative, std::filesystem::perms::owner_all);
  }

  void UsePath(const std::string& relative_folder) {
    saved_path_ = qgetenv("PATH");
    path_changed_ = true;
    qputenv("PATH", QPath(tree_, relative_folder).toLocal8Bit());
  }

  // The lines the script wrote, once it has run (waits for it a while).
  QStringList ScriptOutput(const std::filesystem::path& output) {
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(output); }, 10000)) return {};
    std::ifstream in(output);
    QStringList lines;
    for (std::string line; std::getline(in, line);) lines.append(QString::fromStdString(line));
    return lines;
  }

  DesktopShell shell_;
  testing::TempFolder tree_;
  QByteArray saved_path_;
  bool path_changed_ = false;
};

TEST_F(DesktopShellTest, MissingThingsMapToNotFoundCodes) {
  tree_.MakeFolder("dir");
  EXPECT_EQ(Open(u""), kShellFileNotFound);
  EXPECT_EQ(Open(tree_.Text("dir/missing")), kShellFileNotFound);
  EXPECT_EQ(Open(tree_.Text("no-such-folder/program")), kShellPathNotFound);
  EXPECT_EQ(Open(u"morwick-no-such-program-on-path"), kShellFileNotFound);
}

TEST_F(DesktopShellTest, MissingWorkingFolderIsPathNotFound) {
  tree_.WriteFile("tool.sh", "#!/bin/sh\n");
  EXPECT_EQ(Open(tree_.Text("tool.sh"), std::nullopt, tree_.Text("gone")), kShellPathNotFound);
}

TEST_F(DesktopShellTest, VerbOtherThanOpenHasNoAssociation) {
  tree_.WriteFile("doc.txt", "x");
  EXPECT_EQ(Open(tree_.Text("doc.txt"), std::nullopt, std::nullopt, u"print"), kShellNoAssociation);
}

TEST_F(DesktopShellTest, ExecutableThatIsNoProgramIsBadFormat) {
  tree_.WriteFile("junk", std::string("\x7f\x01\x02 not a program", 20));
  std::filesystem::permissions(tree_.root() / "junk", std::filesystem::perms::owner_all);
  EXPECT_EQ(Open(tree_.Text("junk")), kShellBadFormat);
}

TEST_F(DesktopShellTest, ProgramStartedWithSplitArgumentsInWorkingFolderNeverThroughShell) {
  const auto output = tree_.root() / "out.txt";
  tree_.MakeFolder("work");
  MakeRecordingScript("tool.sh", output);

  const int result =
      Open(tree_.Text("tool.sh"), u"one \"two three\" $(touch x);rm", tree_.Text("work"));

  EXPECT_GT(result, 32);
  EXPECT_EQ(ScriptOutput(output),
            QStringList({QPath(tree_, "work"), "one", "two three", "$(touch", "x);rm"}));
  EXPECT_FALSE(std::filesystem::exists(tree_.root() / "work" / "x"));
}

TEST_F(DesktopShellTest, BrowserProgramIsXWwwBrowserOnPath) {
  const auto output = tree_.root() / "browser.txt";
  MakeRecordingScript("bin/x-www-browser", output);
  UsePath("bin");

  const int result = Open(u"IExplore.EXE", u"morwick.example", u"");

  EXPECT_GT(result, 32);
  const QStringList lines = ScriptOutput(output);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1], "morwick.example");
}

TEST_F(DesktopShellTest, BrowserProgramMissingIsFileNotFound) {
  tree_.MakeFolder("empty-bin");
  UsePath("empty-bin");
  EXPECT_EQ(Open(u"iexplore.exe", u"morwick.example", u""), kShellFileNotFound);
}

TEST_F(DesktopShellTest, ProgramNamedWithoutFolderFoundOnPath) {
  const auto output = tree_.root() / "found.txt";
  MakeRecordingScript("bin/morwick-test-tool", output);
  UsePath("bin");

  EXPECT_GT(Open(u"morwick-test-tool", u"arg"), 32);
  const QStringList lines = ScriptOutput(output);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1], "arg");
}

TEST(ShellSeamTest, SetShellReplacesAndRestoresDesktopShell) {
  struct CountingShell : Shell {
    int calls = 0;
    int Execute(const ShellRequest&) override { return ++calls, 99; }
  } counting;
  Shell* previous = SetShell(&counting);
  EXPECT_EQ(CurrentShell().Execute({}), 99);
  SetShell(previous);
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(dynamic_cast<DesktopShell*>(&CurrentShell()) != nullptr, true);
}

}  // namespace
}  // namespace morwick
