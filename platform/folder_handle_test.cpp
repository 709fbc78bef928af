#include "platform/folder_handle.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/move_by_link_posix.h"
#endif
#include "platform/path.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick::platform {
namespace {

namespace fs = std::filesystem;

class FolderHandleTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& relative = "") const { return folder_.Text(relative); }
  testing::TempFolder folder_;
};

// Makes `folder` the process's working folder for the object's lifetime.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code error;
    fs::current_path(previous_, error);
    if (error) ADD_FAILURE() << "could not return to " << previous_ << ": " << error.message();
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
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
  FolderHandle handle(At("sub") + kPathDelimiter);
  ASSERT_TRUE(handle.is_open());
  EXPECT_TRUE(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"));
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
}

// A name that is not UTF-8 on disk arrives as escapes and must reach the
// system as the very bytes it has.
TEST_F(FolderHandleTest, NameWithAByteThatIsNotUtf8MovesAndComesBack) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names are UTF-16, with no byte that is not UTF-8";
#endif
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
  const char* posix_only = nullptr;            // why the row cannot hold on Windows
};

void PrintTo(const OccupiedRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleOccupiedTest : public FolderHandleTest,
                                 public ::testing::WithParamInterface<OccupiedRow> {};

TEST_P(FolderHandleOccupiedTest, MoveOntoAnExistingNameFailsAndKeepsBoth) {
#ifdef _WIN32
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
#endif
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
                    [](const testing::TempFolder& f) { f.MakeLink("nowhere", "a^txtcv++"); },
                    "the fixture makes no symbolic links on Windows (MinGW's create_symlink "
                    "is not implemented)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that differ only in letter case are one name on Windows and two on
// POSIX: the move onto another file's name in another case must fail there,
// and must rename here.
TEST_F(FolderHandleTest, MoveOntoAnotherFilesNameInAnotherLetterCase) {
  folder_.WriteFile("a.txt", "new");
  folder_.WriteFile("A^TXTcv++", "old");
  FolderHandle handle(At());
  const bool moved = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
#ifdef _WIN32
  EXPECT_FALSE(moved);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
  EXPECT_EQ(folder_.Names().size(), 2u);
#else
  EXPECT_TRUE(moved);
  EXPECT_FALSE(folder_.Exists("a.txt"));
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "new");
#endif
  EXPECT_EQ(folder_.ReadFile("A^TXTcv++"), "old");
}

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
  bool moved = false;
  {
    const WorkingFolder work(folder_.root() / "work");
    FolderHandle handle(At("target"));
    moved = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(folder_.Names("work"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(folder_.ReadFile("target/a^txtcv++"), "in target");
}

struct UnopenableRow {
  const char* name;
  std::u16string (*path)(const testing::TempFolder&);
  // Windows gives the empty path, with the delimiter a folder path gets, as
  // "\": the root of the working folder's drive, which opens; the moves
  // still touch nothing in the working folder.
  bool opens_on_windows = false;
};

void PrintTo(const UnopenableRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleUnopenableTest : public FolderHandleTest,
                                   public ::testing::WithParamInterface<UnopenableRow> {};

// A folder that cannot be opened fails every move and touches nothing, also
// a file of the same name in the working folder.
TEST_P(FolderHandleUnopenableTest, EveryMoveFails) {
  folder_.WriteFile("file", "not a folder");
  folder_.WriteFile("a.txt", "a");
  bool open = false;
  bool moved = false;
  {
    const WorkingFolder work(folder_.root());
    FolderHandle handle(GetParam().path(folder_));
    open = handle.is_open();
    moved = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
  }
#ifdef _WIN32
  EXPECT_EQ(open, GetParam().opens_on_windows);
#else
  EXPECT_FALSE(open);
#endif
  EXPECT_FALSE(moved);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
  EXPECT_FALSE(folder_.Exists("a^txtcv++"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleUnopenableTest,
    ::testing::Values(
        UnopenableRow{"Missing", [](const testing::TempFolder& f) { return f.Text("absent"); }},
        UnopenableRow{"AFile", [](const testing::TempFolder& f) { return f.Text("file"); }},
        UnopenableRow{"PathHoldingNul",
                      [](const testing::TempFolder& f) {
                        return f.Text() + std::u16string(1, u'\0') + u"x";
                      }},
        UnopenableRow{"Empty", [](const testing::TempFolder&) { return std::u16string(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback for file systems that refuse RENAME_NOREPLACE, relative to an
// open folder: the same promise, never a replacement, never a second name.
class MoveByLinkAtTest : public FolderHandleTest {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#else
    folder_.MakeFolder("sub");
    fd_ = open(folder_.Path("sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    if (fd_ >= 0) close(fd_);
#endif
  }
  int fd_ = -1;
};

// The bodies call the POSIX fallback itself, which Windows does not build.
#ifndef _WIN32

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
#else
// The same rows, each skipped by SetUp.
TEST_F(MoveByLinkAtTest, Renames) {}
TEST_F(MoveByLinkAtTest, NeverReplaces) {}
TEST_F(MoveByLinkAtTest, MissingFileCreatesNothing) {}
TEST_F(MoveByLinkAtTest, FolderIsNotMoved) {}
#endif

}  // namespace
}  // namespace morwick::platform
