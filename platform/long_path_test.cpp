/*
 * Checks the path conversion twice, first as text and then on disk. The table compares input and
 * output strings alone, so its rows, Windows paths included, need no such drive or share. The tree
 * test then takes one file through creation, listing, move, reading and removal in a folder over
 * 300 characters deep. Its steps form a chain in which each relies on what the one before left on
 * disk, so their order matters.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/dir_enum.h"
#include "platform/file_ops.h"
#include "platform/folder_handle.h"
#include "platform/path.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

struct LongPathCase {
  // Becomes the end of the test's name, where gtest takes only letters, digits and underscores,
  // and no name twice.
  const char* name;
  std::u16string path;
  std::u16string expected;
};

class ExtendedLengthPathTest : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(ExtendedLengthPathTest, GivesTheFormWindowsParsesNothingIn) {
  EXPECT_EQ(ExtendedLengthPath(GetParam().path), GetParam().expected);
}

// In "D:\store\old\..\2016\a" the ".." pops "old", leaving store, 2016, a. In "D:\..\..\a" it
// finds the list of parts empty, and the drive is safe in the root. "\\server\" ends where a share
// would begin, so it comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtendedLengthPathTest,
    ::testing::Values(
        LongPathCase{"Drive", u"D:\\store\\2016\\report.docx", u"\\\\?\\D:\\store\\2016\\report.docx"},
        LongPathCase{"DriveRoot", u"D:\\", u"\\\\?\\D:\\"},
        LongPathCase{"TrailingDelimiterStays", u"D:\\store\\", u"\\\\?\\D:\\store\\"},
        LongPathCase{"SlashesBecomeBackslashes", u"d:/store/2016/", u"\\\\?\\d:\\store\\2016\\"},
        LongPathCase{"DoubledDelimitersAndDotsDropOut", u"D:\\store\\\\.\\2016\\.\\a",
                     u"\\\\?\\D:\\store\\2016\\a"},
        LongPathCase{"DotDotTakesThePartBefore", u"D:\\store\\old\\..\\2016\\a", u"\\\\?\\D:\\store\\2016\\a"},
        LongPathCase{"DotDotNeverLeavesTheDrive", u"D:\\..\\..\\a", u"\\\\?\\D:\\a"},
        LongPathCase{"TrailingDotsAndSpacesOfANameStay", u"D:\\store\\abc. ", u"\\\\?\\D:\\store\\abc. "},
        LongPathCase{"Korean", u"C:\\첨부\\보고서.hwp", u"\\\\?\\C:\\첨부\\보고서.hwp"},
        LongPathCase{"Share", u"\\\\server\\share\\store\\a.txt", u"\\\\?\\UNC\\server\\share\\store\\a.txt"},
        LongPathCase{"ShareRoot", u"\\\\server\\share", u"\\\\?\\UNC\\server\\share"},
        LongPathCase{"ShareRootWithDelimiter", u"\\\\server\\share\\", u"\\\\?\\UNC\\server\\share\\"},
        LongPathCase{"DotDotNeverLeavesTheShare", u"\\\\server\\share\\..\\x", u"\\\\?\\UNC\\server\\share\\x"},
        LongPathCase{"ServerWithoutShareStays", u"\\\\server\\", u"\\\\server\\"},
        LongPathCase{"AlreadyExtendedStays", u"\\\\?\\D:\\store\\..\\a", u"\\\\?\\D:\\store\\..\\a"},
        LongPathCase{"ExtendedShareStays", u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
        LongPathCase{"DeviceStays", u"\\\\.\\COM1", u"\\\\.\\COM1"},
        LongPathCase{"RelativeStays", u"store\\2016\\a.txt", u"store\\2016\\a.txt"},
        LongPathCase{"DriveRelativeStays", u"D:store\\a.txt", u"D:store\\a.txt"},
        LongPathCase{"RootedWithoutDriveStays", u"\\store\\a.txt", u"\\store\\a.txt"},
        LongPathCase{"PosixPathStays", u"/srv/corvane/attach/a.txt", u"/srv/corvane/attach/a.txt"},
        LongPathCase{"EmptyStays", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// A store nested deeper than MAX_PATH (260) is listed and renamed like any
// other: every call of the platform layer gets a path it can act on.
TEST(LongPathTreeTest, FileBelowMaxPathIsCreatedListedAndMoved) {
  testing::TempFolder tree;
  // The delimiter must be there, since names are appended directly. Each round adds 16 characters,
  // so the loop ends at 300 to 315 while each single name stays short.
  std::u16string folder = WithTrailingDelimiter(tree.Text());
  while (folder.size() < 300) folder += u"깊은폴더-0123456789" + std::u16string(1, kPathDelimiter);
  ASSERT_TRUE(ForceFolders(folder));
  ASSERT_TRUE(FolderExists(folder));

  const std::unique_ptr<AppendFile> file = NewAppendFile();
  ASSERT_TRUE(file->Open(folder + u"report.docx"));
  ASSERT_TRUE(file->Write("attachment"));
  // Closed before the move: Windows refuses to rename a file held open without delete sharing.
  file->Close();

  DirEnumerator listing(folder, u"*.*");
  ASSERT_TRUE(listing.is_open());
  bool listed = false;
  // Gathers over the whole listing, so neither order nor other entries matter.
  for (DirEntry entry; listing.Next(entry);) listed = listed || entry.name == u"report.docx";
  EXPECT_TRUE(listed);

  FolderHandle handle(folder);
  ASSERT_TRUE(handle.is_open());
  // Two empty ids would compare equal too; the assertion that the handle is open rules that out.
  EXPECT_EQ(handle.Id(), GetFolderId(folder));
  EXPECT_TRUE(handle.StillAt(folder));
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(names, std::vector<std::u16string>{u"report.docx"});
  EXPECT_TRUE(handle.EntryId(u"report.docx").has_value());
  // Both are bare entry names, which the handle joins to its own folder; a full path would give
  // kInvalidName.
  ASSERT_EQ(handle.MoveNoReplace(u"report.docx", u"report^docxcv++"), MoveError::kNone);
  EXPECT_FALSE(FileExists(folder + u"report.docx"));
  std::string content;
  ASSERT_TRUE(ReadWholeFile(folder + u"report^docxcv++", content));
  EXPECT_EQ(content, "attachment");
  EXPECT_TRUE(RemoveFile(folder + u"report^docxcv++"));
}

}  // namespace
}  // namespace morwick::platform
