#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/move_by_link_posix.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

class FileOpsTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& relative) const { return folder_.Text(relative); }
  testing::TempFolder folder_;
};

TEST_F(FileOpsTest, MoveRenamesTheFileAndKeepsItsContent) {
  folder_.WriteFile("report.docx", "body");
  ASSERT_TRUE(MoveFileNoReplace(At("report.docx"), At("report^docxcv++")));
  EXPECT_FALSE(folder_.Exists("report.docx"));
  EXPECT_EQ(folder_.ReadFile("report^docxcv++"), "body");
}

TEST_F(FileOpsTest, MoveOntoAnExistingNameFailsAndBothFilesKeepTheirContent) {
  folder_.WriteFile("report.docx", "new");
  folder_.WriteFile("report^docxcv++", "old");
  EXPECT_FALSE(MoveFileNoReplace(At("report.docx"), At("report^docxcv++")));
  EXPECT_EQ(folder_.ReadFile("report.docx"), "new");
  EXPECT_EQ(folder_.ReadFile("report^docxcv++"), "old");
}

TEST_F(FileOpsTest, MoveOntoAnExistingFolderFails) {
  folder_.WriteFile("a.txt", "a");
  folder_.MakeFolder("target");
  EXPECT_FALSE(MoveFileNoReplace(At("a.txt"), At("target")));
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
}

TEST_F(FileOpsTest, MoveOntoADanglingLinkFailsAndKeepsTheLink) {
  folder_.WriteFile("a.txt", "a");
  folder_.MakeLink("nowhere", "link");
  EXPECT_FALSE(MoveFileNoReplace(At("a.txt"), At("link")));
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
  EXPECT_TRUE(folder_.Exists("link"));
}

TEST_F(FileOpsTest, MoveOfAMissingFileFailsAndCreatesNothing) {
  EXPECT_FALSE(MoveFileNoReplace(At("absent.txt"), At("absent^txtcv++")));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(FileOpsTest, PathsHoldingNulAreRefused) {
  folder_.WriteFile("a", "a");
  EXPECT_FALSE(MoveFileNoReplace(At("a") + std::u16string(1, u'\0') + u"x", At("b")));
  EXPECT_FALSE(MoveFileNoReplace(At("a"), At("b") + std::u16string(1, u'\0') + u"x"));
  EXPECT_FALSE(DeleteFileAt(At("a") + std::u16string(1, u'\0') + u"x"));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a"});
}

// The fallback for file systems that refuse RENAME_NOREPLACE keeps the same
// promise: it never replaces and never leaves a second name behind.
TEST_F(FileOpsTest, MoveByLinkRenames) {
  folder_.WriteFile("a.txt", "a");
  ASSERT_TRUE(MoveByLink(folder_.Path("a.txt"), folder_.Path("a^txtcv++")));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a^txtcv++"});
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "a");
}

TEST_F(FileOpsTest, MoveByLinkNeverReplaces) {
  folder_.WriteFile("a.txt", "new");
  folder_.WriteFile("a^txtcv++", "old");
  EXPECT_FALSE(MoveByLink(folder_.Path("a.txt"), folder_.Path("a^txtcv++")));
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "old");
}

TEST_F(FileOpsTest, MoveByLinkOfAMissingFileCreatesNothing) {
  EXPECT_FALSE(MoveByLink(folder_.Path("absent"), folder_.Path("b")));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(FileOpsTest, ExistenceTestsTellFilesFromFolders) {
  folder_.WriteFile("file");
  folder_.MakeFolder("folder");
  folder_.MakeLink("folder", "folder_link");
  folder_.MakeLink("file", "file_link");
  EXPECT_TRUE(FileExists(At("file")));
  EXPECT_FALSE(FolderExists(At("file")));
  EXPECT_TRUE(FolderExists(At("folder")));
  EXPECT_TRUE(FolderExists(At("folder/")));
  EXPECT_FALSE(FileExists(At("folder")));
  EXPECT_TRUE(FolderExists(At("folder_link")));
  EXPECT_TRUE(FileExists(At("file_link")));
  EXPECT_FALSE(FileExists(At("absent")));
  EXPECT_FALSE(FolderExists(At("absent")));
}

TEST_F(FileOpsTest, ForceFoldersCreatesEveryMissingParent) {
  EXPECT_TRUE(ForceFolders(At("a/b/c")));
  EXPECT_TRUE(folder_.Exists("a/b/c"));
  EXPECT_TRUE(ForceFolders(At("a/b/c/")));  // already there
  EXPECT_TRUE(ForceFolders(At("a/d/")));
  EXPECT_TRUE(folder_.Exists("a/d"));
}

TEST_F(FileOpsTest, ForceFoldersFailsWhereAFileStands) {
  folder_.WriteFile("file");
  EXPECT_FALSE(ForceFolders(At("file")));
  EXPECT_FALSE(ForceFolders(At("file/sub")));
  EXPECT_FALSE(ForceFolders(u""));
}

TEST_F(FileOpsTest, DeleteRemovesFilesOnly) {
  folder_.WriteFile("file");
  folder_.MakeFolder("folder");
  EXPECT_TRUE(DeleteFileAt(At("file")));
  EXPECT_FALSE(folder_.Exists("file"));
  EXPECT_FALSE(DeleteFileAt(At("folder")));
  EXPECT_TRUE(folder_.Exists("folder"));
  EXPECT_FALSE(DeleteFileAt(At("absent")));
}

TEST_F(FileOpsTest, ReadWholeFileReadsEveryByte) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  folder_.WriteFile("data", content);
  std::string bytes = "stale";
  ASSERT_TRUE(ReadWholeFile(At("data"), bytes));
  EXPECT_EQ(bytes, content);

  folder_.WriteFile("empty");
  ASSERT_TRUE(ReadWholeFile(At("empty"), bytes));
  EXPECT_EQ(bytes, "");
}

TEST_F(FileOpsTest, ReadWholeFileLeavesTheBufferWhenItCannotRead) {
  folder_.MakeFolder("folder");
  std::string bytes = "kept";
  EXPECT_FALSE(ReadWholeFile(At("absent"), bytes));
  EXPECT_FALSE(ReadWholeFile(At("folder"), bytes));
  EXPECT_EQ(bytes, "kept");
}

}  // namespace
}  // namespace morwick::platform
