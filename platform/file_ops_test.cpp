#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/testing/move_by_link.h"
#include "platform/testing/move_file.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {

using testing_only::MoveFileNoReplace;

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
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  folder_.WriteFile("a.txt", "a");
  folder_.MakeLink("nowhere", "link");
  EXPECT_FALSE(MoveFileNoReplace(At("a.txt"), At("link")));
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
  EXPECT_TRUE(folder_.Exists("link"));
}

// Names that differ only in letter case are one name on Windows and two on
// POSIX: the move onto another file's name in another case must fail there,
// and must rename here.
TEST_F(FileOpsTest, MoveOntoAnotherFilesNameInAnotherLetterCase) {
  folder_.WriteFile("report.docx", "new");
  folder_.WriteFile("REPORT^DOCXcv++", "old");
  const bool moved = MoveFileNoReplace(At("report.docx"), At("report^docxcv++"));
#ifdef _WIN32
  EXPECT_FALSE(moved);
  EXPECT_EQ(folder_.ReadFile("report.docx"), "new");
  EXPECT_EQ(folder_.Names().size(), 2u);
#else
  EXPECT_TRUE(moved);
  EXPECT_FALSE(folder_.Exists("report.docx"));
  EXPECT_EQ(folder_.ReadFile("report^docxcv++"), "new");
#endif
  EXPECT_EQ(folder_.ReadFile("REPORT^DOCXcv++"), "old");
}

// The file's own name in another letter case: Windows finds the file itself
// at the new name, which is no other file to keep, and renames it.
TEST_F(FileOpsTest, MoveOntoItsOwnNameInAnotherLetterCaseKeepsOneFile) {
  folder_.WriteFile("memo.txt", "memo");
  EXPECT_TRUE(MoveFileNoReplace(At("memo.txt"), At("MEMO.TXT")));
  const std::vector<std::string> names = folder_.Names();
  ASSERT_EQ(names.size(), 1u);
#ifndef _WIN32
  EXPECT_EQ(names.front(), "MEMO.TXT");
#endif
  EXPECT_EQ(folder_.ReadFile(names.front()), "memo");
}

TEST_F(FileOpsTest, MoveOfAMissingFileFailsAndCreatesNothing) {
  EXPECT_FALSE(MoveFileNoReplace(At("absent.txt"), At("absent^txtcv++")));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(FileOpsTest, PathsHoldingNulAreRefused) {
  folder_.WriteFile("a", "a");
  EXPECT_FALSE(MoveFileNoReplace(At("a") + std::u16string(1, u'\0') + u"x", At("b")));
  EXPECT_FALSE(MoveFileNoReplace(At("a"), At("b") + std::u16string(1, u'\0') + u"x"));
  EXPECT_FALSE(RemoveFile(At("a") + std::u16string(1, u'\0') + u"x"));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a"});
}

// The fallback for file systems that refuse RENAME_NOREPLACE keeps the same
// promise with full paths: it never replaces and never leaves a second name
// (nor its marker) behind.
TEST_F(FileOpsTest, MoveByLinkRenames) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#else
  folder_.WriteFile("a.txt", "a");
  ASSERT_EQ(testing_only::MoveByLink(folder_.Path("a.txt"), folder_.Path("a^txtcv++")),
            MoveError::kNone);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a^txtcv++"});
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "a");
#endif
}

TEST_F(FileOpsTest, MoveByLinkNeverReplaces) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#else
  folder_.WriteFile("a.txt", "new");
  folder_.WriteFile("a^txtcv++", "old");
  EXPECT_EQ(testing_only::MoveByLink(folder_.Path("a.txt"), folder_.Path("a^txtcv++")),
            MoveError::kTargetExists);
  EXPECT_EQ(folder_.Names().size(), 2u);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "old");
#endif
}

TEST_F(FileOpsTest, MoveByLinkOfAMissingFileCreatesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#else
  EXPECT_EQ(testing_only::MoveByLink(folder_.Path("absent"), folder_.Path("b")),
            MoveError::kSourceMissing);
  EXPECT_TRUE(folder_.Names().empty());
#endif
}

// A move with full paths cut short between the link and the unlink leaves
// its marker beside the file; the next move of the pair, either way,
// finishes it.
TEST_F(FileOpsTest, MoveWithFullPathsFinishesAMoveByLinkCutShort) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#else
  folder_.WriteFile("sub/a.txt", "a");
  folder_.WriteFile("sub/b.txt", "b");
  for (const char* name : {"a", "b"}) {
    const std::string from = folder_.Path(std::string("sub/") + name + ".txt");
    const std::string to = folder_.Path(std::string("sub/") + name + "^txtcv++");
    ASSERT_EQ(testing_only::LinkWithoutUnlinkAt(AT_FDCWD, from.c_str(), to.c_str()),
              MoveError::kNone);
  }
  EXPECT_EQ(folder_.Names("sub").size(), 6u);  // two names of each file, two markers
  EXPECT_TRUE(MoveFileNoReplace(At("sub/a.txt"), At("sub/a^txtcv++")));
  EXPECT_TRUE(MoveFileNoReplace(At("sub/b^txtcv++"), At("sub/b.txt")));
  EXPECT_EQ(folder_.Snapshot("sub"), (std::set<std::string>{"a^txtcv++", "b.txt"}));
  EXPECT_EQ(folder_.ReadFile("sub/a^txtcv++"), "a");
  EXPECT_EQ(folder_.ReadFile("sub/b.txt"), "b");
#endif
}

TEST_F(FileOpsTest, ExistenceTestsTellFilesFromFolders) {
  folder_.WriteFile("file");
  folder_.MakeFolder("folder");
  EXPECT_TRUE(FileExists(At("file")));
  EXPECT_FALSE(FolderExists(At("file")));
  EXPECT_TRUE(FolderExists(At("folder")));
  EXPECT_TRUE(FolderExists(At("folder/")));
  EXPECT_FALSE(FileExists(At("folder")));
  EXPECT_FALSE(FileExists(At("absent")));
  EXPECT_FALSE(FolderExists(At("absent")));
}

TEST_F(FileOpsTest, ExistenceTestsFollowLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  folder_.WriteFile("file");
  folder_.MakeFolder("folder");
  folder_.MakeLink("folder", "folder_link");
  folder_.MakeLink("file", "file_link");
  folder_.MakeLink("absent", "dangling_link");
  EXPECT_TRUE(FolderExists(At("folder_link")));
  EXPECT_FALSE(FileExists(At("folder_link")));
  EXPECT_TRUE(FileExists(At("file_link")));
  EXPECT_FALSE(FolderExists(At("file_link")));
  EXPECT_FALSE(FileExists(At("dangling_link")));
  EXPECT_FALSE(FolderExists(At("dangling_link")));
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
  EXPECT_TRUE(RemoveFile(At("file")));
  EXPECT_FALSE(folder_.Exists("file"));
  EXPECT_FALSE(RemoveFile(At("folder")));
  EXPECT_TRUE(folder_.Exists("folder"));
  EXPECT_FALSE(RemoveFile(At("absent")));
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

// Piece by piece, in pieces of any size, the same bytes; an absent file or a
// folder does not read.
TEST_F(FileOpsTest, FileReaderReadsEveryBytePieceByPiece) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  folder_.WriteFile("data", content);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
    FileReader reader;
    ASSERT_TRUE(reader.Open(At("data")));
    std::string bytes;
    std::string buffer(piece, '\0');
    for (std::ptrdiff_t got; (got = reader.Read(buffer.data(), piece)) != 0;) {
      ASSERT_GT(got, 0) << "piece " << piece;
      bytes.append(buffer.data(), static_cast<std::size_t>(got));
      if (piece == 1 && bytes.size() > 5000) break;  // one byte at a time: a start is enough
    }
    EXPECT_EQ(bytes, content.substr(0, bytes.size())) << "piece " << piece;
    if (piece != 1) {
      EXPECT_EQ(bytes.size(), content.size()) << "piece " << piece;
    }
  }
  FileReader absent;
  EXPECT_FALSE(absent.Open(At("absent")));
  char byte = 0;
  EXPECT_EQ(absent.Read(&byte, 1), -1);
  folder_.MakeFolder("folder");
  FileReader folder;
  if (folder.Open(At("folder"))) {
    EXPECT_EQ(folder.Read(&byte, 1), -1) << "a folder reads no bytes";
  }
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

// A user's state folder is made for the user alone: each folder made has
// mode 0700, whatever the umask lets through, and one already there keeps
// its own.
TEST_F(FileOpsTest, ForcePrivateFoldersMakesEachMissingFolderTheOwnersAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows folders have no mode bits";
#else
  folder_.MakeFolder("home");
  ASSERT_EQ(chmod(folder_.Path("home").c_str(), 0755), 0);
  const mode_t umask_before = umask(0);  // the widest the process could make
  const bool made = ForcePrivateFolders(At("home/.local/state/morwick/LogFiles"));
  umask(umask_before);
  ASSERT_TRUE(made);
  EXPECT_EQ(ModeOf(folder_.Path("home")), 0755u);
  for (const char* made_folder : {"home/.local", "home/.local/state", "home/.local/state/morwick",
                                  "home/.local/state/morwick/LogFiles"}) {
    EXPECT_EQ(ModeOf(folder_.Path(made_folder)), 0700u) << made_folder;
  }
  folder_.WriteFile("file");
  EXPECT_FALSE(ForcePrivateFolders(At("file"))) << "a file is no folder";
  EXPECT_FALSE(ForcePrivateFolders(At("file/below")));
#endif
}

TEST_F(FileOpsTest, FolderWritableTellsWhereThisProcessMayMakeEntries) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the check is not made on Windows";
#else
  folder_.MakeFolder("open");
  folder_.MakeFolder("read-only");
  folder_.WriteFile("file");
  ASSERT_EQ(chmod(folder_.Path("read-only").c_str(), 0555), 0);
  EXPECT_TRUE(FolderWritable(At("open")));
  EXPECT_FALSE(FolderWritable(At("file")));
  EXPECT_FALSE(FolderWritable(At("absent")));
  // Root's rights pass over the mode bits, as its writes would.
  EXPECT_EQ(FolderWritable(At("read-only")), geteuid() == 0);
  chmod(folder_.Path("read-only").c_str(), 0755);
#endif
}

}  // namespace
}  // namespace morwick::platform
