#include "platform/folder_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/move_by_link_posix.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick::platform {
namespace {

class FolderHandleTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& relative = "") const {
    return FromNative(folder_.Path(relative));
  }
  testing::TempFolder folder_;
};

TEST_F(FolderHandleTest, MovesOneFileAfterAnotherAndKeepsTheirContent) {
  folder_.WriteFile("report.docx", "report");
  folder_.WriteFile("보고서.hwp", "korean");
  FolderHandle handle(At());
  ASSERT_TRUE(handle.is_open());
  ASSERT_TRUE(handle.MoveNoReplace(u"report.docx", u"report^docxcv++"));
  ASSERT_TRUE(handle.MoveNoReplace(u"보고서.hwp", u"보고서^hwpcv++"));
  EXPECT_FALSE(folder_.Exists("report.docx"));
  EXPECT_FALSE(folder_.Exists("보고서.hwp"));
  EXPECT_EQ(folder_.ReadFile("report^docxcv++"), "report");
  EXPECT_EQ(folder_.ReadFile("보고서^hwpcv++"), "korean");
}

TEST_F(FolderHandleTest, OpensTheFolderWithOrWithoutTrailingDelimiter) {
  folder_.MakeFolder("sub");
  folder_.WriteFile("sub/a.txt", "a");
  FolderHandle handle(At("sub") + u"/");
  ASSERT_TRUE(handle.is_open());
  EXPECT_TRUE(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"));
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
}

// A name that is not UTF-8 on disk arrives as escapes and must reach the
// system as the very bytes it has.
TEST_F(FolderHandleTest, NameWithAByteThatIsNotUtf8MovesAndComesBack) {
  const std::string original = "a\xFF.txt";
  folder_.WriteFile(original, "content");
  FolderHandle handle(At());
  const std::u16string listed = FromNative(original);
  ASSERT_TRUE(handle.MoveNoReplace(listed, u"plain"));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"plain"});
  ASSERT_TRUE(handle.MoveNoReplace(u"plain", listed));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{original});
  EXPECT_EQ(folder_.ReadFile(original), "content");
}

struct OccupiedRow {
  const char* name;
  void (*occupy)(const testing::TempFolder&);  // puts something at "a^txtcv++"
};

void PrintTo(const OccupiedRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleOccupiedTest : public FolderHandleTest,
                                 public ::testing::WithParamInterface<OccupiedRow> {};

TEST_P(FolderHandleOccupiedTest, MoveOntoAnExistingNameFailsAndKeepsBoth) {
  folder_.WriteFile("a.txt", "new");
  GetParam().occupy(folder_);
  FolderHandle handle(At());
  EXPECT_FALSE(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"));
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
  EXPECT_TRUE(folder_.Exists("a^txtcv++"));
  if (std::string(GetParam().name) == "File") {
    EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleOccupiedTest,
    ::testing::Values(
        OccupiedRow{"File", [](const testing::TempFolder& f) { f.WriteFile("a^txtcv++", "old"); }},
        OccupiedRow{"Folder", [](const testing::TempFolder& f) { f.MakeFolder("a^txtcv++"); }},
        OccupiedRow{"DanglingLink",
                    [](const testing::TempFolder& f) { f.MakeLink("nowhere", "a^txtcv++"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderHandleTest, MoveOfAMissingFileFailsAndCreatesNothing) {
  FolderHandle handle(At());
  EXPECT_FALSE(handle.MoveNoReplace(u"absent.txt", u"absent^txtcv++"));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(FolderHandleTest, NamesHoldingNulAreRefused) {
  folder_.WriteFile("a", "a");
  FolderHandle handle(At());
  // Cut at the U+0000, each call would move "a" to "b".
  std::u16string from = u"a", to = u"b";
  from.push_back(u'\0');
  to.push_back(u'\0');
  from += u"x";
  to += u"x";
  EXPECT_FALSE(handle.MoveNoReplace(from, u"b"));
  EXPECT_FALSE(handle.MoveNoReplace(u"a", to));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a"});
}

// Moves stay inside the folder the handle was opened on, whatever the
// process's working folder is.
TEST_F(FolderHandleTest, NamesAreTakenInTheHandlesFolderNotTheWorkingFolder) {
  folder_.MakeFolder("work");
  folder_.MakeFolder("target");
  folder_.WriteFile("work/a.txt", "in work");
  folder_.WriteFile("target/a.txt", "in target");
  const std::string previous = std::filesystem::current_path().native();
  ASSERT_EQ(chdir(folder_.Path("work").c_str()), 0);
  FolderHandle handle(At("target"));
  const bool moved = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_TRUE(moved);
  EXPECT_EQ(folder_.Names("work"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(folder_.ReadFile("target/a^txtcv++"), "in target");
}

struct UnopenableRow {
  const char* name;
  std::u16string (*path)(const testing::TempFolder&);
};

void PrintTo(const UnopenableRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleUnopenableTest : public FolderHandleTest,
                                   public ::testing::WithParamInterface<UnopenableRow> {};

// A folder that cannot be opened fails every move and touches nothing, also
// a file of the same name in the working folder.
TEST_P(FolderHandleUnopenableTest, EveryMoveFails) {
  folder_.WriteFile("file", "not a folder");
  folder_.WriteFile("a.txt", "a");
  const std::string previous = std::filesystem::current_path().native();
  ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
  FolderHandle handle(GetParam().path(folder_));
  const bool open = handle.is_open();
  const bool moved = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_FALSE(open);
  EXPECT_FALSE(moved);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
  EXPECT_FALSE(folder_.Exists("a^txtcv++"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleUnopenableTest,
    ::testing::Values(
        UnopenableRow{"Missing",
                      [](const testing::TempFolder& f) { return FromNative(f.Path("absent")); }},
        UnopenableRow{"AFile",
                      [](const testing::TempFolder& f) { return FromNative(f.Path("file")); }},
        UnopenableRow{"PathHoldingNul",
                      [](const testing::TempFolder& f) {
                        return FromNative(f.Path()) + std::u16string(1, u'\0') + u"x";
                      }},
        UnopenableRow{"Empty", [](const testing::TempFolder&) { return std::u16string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback for file systems that refuse RENAME_NOREPLACE, relative to an
// open folder: the same promise, never a replacement, never a second name.
class MoveByLinkAtTest : public FolderHandleTest {
 protected:
  void SetUp() override {
    folder_.MakeFolder("sub");
    fd_ = open(folder_.Path("sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }
  int fd_ = -1;
};

TEST_F(MoveByLinkAtTest, Renames) {
  folder_.WriteFile("sub/a.txt", "a");
  ASSERT_TRUE(MoveByLinkAt(fd_, "a.txt", "a^txtcv++"));
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
  EXPECT_EQ(folder_.ReadFile("sub/a^txtcv++"), "a");
}

TEST_F(MoveByLinkAtTest, NeverReplaces) {
  folder_.WriteFile("sub/a.txt", "new");
  folder_.WriteFile("sub/a^txtcv++", "old");
  EXPECT_FALSE(MoveByLinkAt(fd_, "a.txt", "a^txtcv++"));
  EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "new");
  EXPECT_EQ(folder_.ReadFile("sub/a^txtcv++"), "old");
}

TEST_F(MoveByLinkAtTest, MissingFileCreatesNothing) {
  EXPECT_FALSE(MoveByLinkAt(fd_, "absent", "b"));
  EXPECT_TRUE(folder_.Names("sub").empty());
}

TEST_F(MoveByLinkAtTest, FolderIsNotMoved) {
  folder_.MakeFolder("sub/inner");
  EXPECT_FALSE(MoveByLinkAt(fd_, "inner", "renamed"));
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"inner"});
}

}  // namespace
}  // namespace morwick::platform
