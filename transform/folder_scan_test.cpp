#include "transform/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/file_ops.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick {
namespace {

class FolderScanTest : public ::testing::Test {
 protected:
  std::u16string Root() const { return folder_.Text(); }

  // The scan's names in sorted order (the scan keeps the file system's order,
  // which no test may rely on), and its count checked against the list.
  FileNameList Scan(const std::u16string& path) {
    const int count = GetFileList(path, u"*.*", list_);
    EXPECT_EQ(count, static_cast<int>(list_.size()));
    FileNameList sorted = list_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  testing::TempFolder folder_;
  FileNameList list_;
};

TEST_F(FolderScanTest, ListsPlainFilesWithAndWithoutExtension) {
  folder_.WriteFile("report.docx");
  folder_.WriteFile("README");
  folder_.WriteFile("a.tar.gz");
  EXPECT_EQ(Scan(Root()), (FileNameList{u"README", u"a.tar.gz", u"report.docx"}));
}

TEST_F(FolderScanTest, FolderWithOnlySubfoldersGivesNothing) {
  folder_.MakeFolder("2016");
  folder_.MakeFolder("2017/inner");
  folder_.WriteFile("2017/inner/deep.txt");
  EXPECT_EQ(Scan(Root()), FileNameList{});
  EXPECT_EQ(GetFileList(Root(), u"*.*", list_), 0);
}

TEST_F(FolderScanTest, FolderWithOnlyHiddenFilesGivesNothing) {
  folder_.WriteFile(".hidden");
  folder_.WriteFile(".htaccess");
  folder_.WriteFile("..double");
  EXPECT_EQ(Scan(Root()), FileNameList{});
}

TEST_F(FolderScanTest, FilesBesideHiddenOnesAndFoldersAreListed) {
  folder_.WriteFile(".profile");
  folder_.MakeFolder(".git");
  folder_.MakeFolder("sub");
  folder_.WriteFile("sub/inside.txt");
  folder_.WriteFile("visible.txt");
  folder_.WriteFile("name.with.dots.");
  EXPECT_EQ(Scan(Root()), (FileNameList{u"name.with.dots.", u"visible.txt"}));
}

TEST_F(FolderScanTest, LinkToAFolderIsNotListedLinkToAFileIs) {
  folder_.MakeFolder("real");
  folder_.WriteFile("real/inside.txt");
  folder_.WriteFile("target.txt");
  folder_.MakeLink("real", "folder_link");
  folder_.MakeLink("target.txt", "file_link");
  folder_.MakeLink("nowhere", "dangling_link");
  EXPECT_EQ(Scan(Root()), (FileNameList{u"dangling_link", u"file_link", u"target.txt"}));
}

TEST_F(FolderScanTest, MissingFolderGivesNothing) {
  EXPECT_EQ(Scan(Root() + u"/absent"), FileNameList{});
  folder_.WriteFile("file.txt");
  EXPECT_EQ(Scan(Root() + u"/file.txt"), FileNameList{});  // a file is no folder
}

TEST_F(FolderScanTest, EarlierNamesAreDroppedAlsoWhenTheNewFolderIsMissing) {
  folder_.MakeFolder("one");
  folder_.MakeFolder("two");
  folder_.WriteFile("one/a.txt");
  folder_.WriteFile("two/b.txt");
  list_ = {u"left over", u"a.txt"};
  EXPECT_EQ(Scan(Root() + u"/one"), FileNameList{u"a.txt"});
  EXPECT_EQ(Scan(Root() + u"/two"), FileNameList{u"b.txt"});
  EXPECT_EQ(Scan(Root() + u"/absent"), FileNameList{});
  EXPECT_TRUE(list_.empty());
}

// A run scans folder after folder into one list: each scan leaves exactly
// its own folder's names, longer or shorter, more or fewer than before.
TEST_F(FolderScanTest, EachScanOfOneListHoldsOnlyItsFolder) {
  for (const char* name : {"many/a", "many/b", "many/c", "many/d"}) folder_.WriteFile(name);
  folder_.WriteFile("few/a rather longer name than any before.txt");
  list_ = {u"an earlier name, longer than the ones to come", u"x"};
  EXPECT_EQ(Scan(Root() + u"/many"), (FileNameList{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(Scan(Root() + u"/few"), FileNameList{u"a rather longer name than any before.txt"});
  EXPECT_EQ(Scan(Root() + u"/many"), (FileNameList{u"a", u"b", u"c", u"d"}));
}

TEST_F(FolderScanTest, TrailingDelimiterGivenOrNotListsTheSame) {
  folder_.WriteFile("a.txt");
  folder_.WriteFile("b.txt");
  const FileNameList expected{u"a.txt", u"b.txt"};
  EXPECT_EQ(Scan(Root()), expected);
  EXPECT_EQ(Scan(Root() + u"/"), expected);
}

TEST_F(FolderScanTest, KeepsTheFileSystemsOrder) {
  for (const char* name : {"c.txt", "a.txt", "b.txt", "d.txt"}) folder_.WriteFile(name);
  FileNameList in_system_order;
  for (const std::string& name : folder_.Names()) {
    in_system_order.push_back(platform::FromNative(name));
  }
  GetFileList(Root(), u"*.*", list_);
  EXPECT_EQ(list_, in_system_order);
}

TEST_F(FolderScanTest, NameThatIsNotUtf8RoundTripsToItsBytes) {
  // "메모" in the old Korean code page, then 0xFF. Its middle bytes DE B8
  // happen to be well-formed UTF-8 (U+07B8); the rest are escapes.
  const std::string raw = "\xB8\xDE\xB8\xF0\xFF.hwp";
  folder_.WriteFile(raw, "memo");
  ASSERT_EQ(Scan(Root()), FileNameList{u"\xDCB8\x07B8\xDCF0\xDCFF.hwp"});
  const std::u16string full = Root() + u"/" + list_.front();
  EXPECT_TRUE(platform::FileExists(full));
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(full, content));
  EXPECT_EQ(content, "memo");
}

TEST_F(FolderScanTest, OtherPatternsFilterNames) {
  folder_.WriteFile("2016-01-01.Log");
  folder_.WriteFile("2016-01-02.Log");
  folder_.WriteFile("notes.txt");
  EXPECT_EQ(GetFileList(Root(), u"*.Log", list_), 2);
  std::sort(list_.begin(), list_.end());
  EXPECT_EQ(list_, (FileNameList{u"2016-01-01.Log", u"2016-01-02.Log"}));
}

}  // namespace
}  // namespace morwick
