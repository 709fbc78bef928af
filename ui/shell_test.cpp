// The desktop shell on requests that open nothing on a desktop: missing
// things, refused programs, and small scripts of the test's own that note
// how they were started. On POSIX, the stand-in's mapping of its outcomes
// onto ShellExecuteW's results; on Windows, what ShellExecuteW itself
// answers.
#include "ui/shell.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ui/ui_test_support.h"

namespace morwick {
namespace {

class ShellFixture : public ::testing::Test {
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

  // The lines a started program wrote to `output`, once it is there (waits
  // for it a while), without their line ends.
  QStringList ScriptOutput(const std::filesystem::path& output) {
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(output); }, 10000)) return {};
    std::ifstream in(output);
    QStringList lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.append(QString::fromStdString(line));
    }
    return lines;
  }

  DesktopShell shell_;
  testing::TempFolder tree_;
  QByteArray saved_path_;
  bool path_changed_ = false;
};

// ---- the stand-in built on Qt (POSIX) ----

class DesktopShellTest : public ShellFixture {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the Qt stand-in for ShellExecuteW (Windows asks ShellExecuteW "
                    "itself; see WindowsShellTest)";
#endif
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
  tree_.WriteFile("junk", std::string("\x7f\x01\x02 not a program"));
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

// ---- ShellExecuteW itself (Windows) ----

class WindowsShellTest : public ShellFixture {
 protected:
  void SetUp() override {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only: the answers of ShellExecuteW itself";
#endif
  }

  std::u16string Native(const std::string& relative) const {
    return QPath(tree_, relative).toStdU16String();
  }
};

struct SystemAnswerRow {
  const char* name;
  const char* file;  // below the test's folder, or a bare name when not `in_tree`
  bool in_tree;
  std::vector<int> answers;  // what ShellExecuteW may answer
  friend void PrintTo(const SystemAnswerRow& row, std::ostream* out) { *out << row.name; }
};

class WindowsShellAnswerTest : public WindowsShellTest,
                               public ::testing::WithParamInterface<SystemAnswerRow> {};

TEST_P(WindowsShellAnswerTest, WhatCannotBeOpenedGivesTheDocumentedErrorCode) {
  tree_.MakeFolder("dir");
  tree_.WriteFile("dir/notes.morwick-unregistered", "no program opens this");
  tree_.WriteFile("dir/junk.exe", std::string("\x7f\x01\x02 not a program", 20));
  const SystemAnswerRow& row = GetParam();
  const std::u16string file =
      row.in_tree ? Native(row.file) : QString::fromUtf8(row.file).toStdU16String();

  const int answer = Open(file);

  EXPECT_NE(std::find(row.answers.begin(), row.answers.end(), answer), row.answers.end())
      << "ShellExecuteW answered " << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsShellAnswerTest,
    ::testing::Values(
        SystemAnswerRow{"missing_file", "dir/missing.txt", true, {kShellFileNotFound}},
        // Windows versions differ in which of the two they give here.
        SystemAnswerRow{"missing_folder_on_the_way",
                        "no-such-folder/missing.txt",
                        true,
                        {kShellFileNotFound, kShellPathNotFound}},
        SystemAnswerRow{"program_named_without_folder_found_nowhere",
                        "morwick-no-such-program",
                        false,
                        {kShellFileNotFound}},
        SystemAnswerRow{"document_no_program_is_registered_for",
                        "dir/notes.morwick-unregistered",
                        true,
                        {kShellNoAssociation}},
        SystemAnswerRow{"exe_that_is_no_program", "dir/junk.exe", true, {kShellBadFormat}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsShellTest, BatchFileStartedWithItsParametersInItsWorkingFolder) {
  tree_.MakeFolder("work");
  const std::string output = QPath(tree_, "out.txt").toStdString();
  // cmd writes its working folder, then the first two arguments with their
  // quotes taken off, and renames the whole at once.
  tree_.WriteFile("tool.cmd",
                  "@echo off\r\n"
                  "cd > \"" +
                      output +
                      ".part\"\r\n"
                      "echo %~1>> \"" +
                      output +
                      ".part\"\r\n"
                      "echo %~2>> \"" +
                      output +
                      ".part\"\r\n"
                      "move \"" +
                      output + ".part\" \"" + output + "\" > NUL\r\n");

  const int result = Open(Native("tool.cmd"), u"one \"two three\"", Native("work"));

  EXPECT_GT(result, 32);
  EXPECT_EQ(ScriptOutput(FsPath(tree_, "out.txt")),
            QStringList({QPath(tree_, "work"), "one", "two three"}));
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
