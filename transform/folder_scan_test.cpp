/*
 * Runs GetFileList against real files in a temporary folder and compares the names it leaves with
 * an expected list. Most tests go through Scan, which passes "*.*", checks the returned count and
 * hands back a sorted copy, while list_ keeps the names as the scan left them. Tests that need the
 * raw order, another pattern or a list already filled work on list_ directly. Because list_
 * outlives each call, a second scan in one test starts from the names of the first.
 */
#include "transform/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/file_ops.h"
#include "platform/path.h"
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
    // Only the copy is sorted: list_ stays in the scan's own order, and tests read it after the
    // call.
    FileNameList sorted = list_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  // GoogleTest builds a new fixture object for each test, so no files or names carry over from one
  // test to the next.
  testing::TempFolder folder_;
  FileNameList list_;
};

TEST_F(FolderScanTest, ListsPlainFilesWithAndWithoutExtension) {
  folder_.WriteFile("report.docx");
  folder_.WriteFile("README");
  folder_.WriteFile("a.tar.gz");
  // README has no dot, yet "*.*" must match it. The sort goes by code unit, so capital R (0x52)
  // comes before a (0x61).
  EXPECT_EQ(Scan(Root()), (FileNameList{u"README", u"a.tar.gz", u"report.docx"}));
}

TEST_F(FolderScanTest, FolderWithOnlySubfoldersGivesNothing) {
  folder_.MakeFolder("2016");
  folder_.MakeFolder("2017/inner");
  folder_.WriteFile("2017/inner/deep.txt");
  EXPECT_EQ(Scan(Root()), FileNameList{});
  // Scan only compares the count with the list's size; this call pins the returned value itself at
  // 0.
  EXPECT_EQ(GetFileList(Root(), u"*.*", list_), 0);
}

TEST_F(FolderScanTest, FolderWithOnlyHiddenFilesGivesNothing) {
  // "..double" begins like the parent entry ".." but is an ordinary file name, so it must be
  // dropped for being hidden.
  for (const char* name : {".hidden", ".htaccess", "..double"}) {
    folder_.WriteFile(name);
    folder_.Hide(name);
  }
  EXPECT_EQ(Scan(Root()), FileNameList{});
}

TEST_F(FolderScanTest, FilesBesideHiddenOnesAndFoldersAreListed) {
  folder_.WriteFile(".profile");
  folder_.Hide(".profile");
  folder_.MakeFolder(".git");
  folder_.Hide(".git");
  folder_.MakeFolder("sub");
  folder_.WriteFile("sub/inside.txt");
  folder_.WriteFile("visible.txt");
  folder_.WriteFile("name.with.dots.");
  // Dots inside or at the end of a name do not hide it, and inside.txt is absent because the scan
  // does not descend into sub.
  EXPECT_EQ(Scan(Root()), (FileNameList{u"name.with.dots.", u"visible.txt"}));
}

// Windows hides by the attribute, whatever the name; no other attribute
// keeps a file out of the list.
TEST_F(FolderScanTest, OnlyTheHiddenAttributeKeepsAFileOut) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX hides by the leading dot and has no file attributes";
#else
  namespace win32 = testing::win32;
  // Each attribute is tried alone and together: system alone stays listed, system with hidden does
  // not, and ".dotted" shows that a leading dot counts for nothing here.
  const struct {
    const char* name;
    unsigned long attributes;
  } files[] = {{"hidden.txt", win32::kHidden},
               {"hidden_system.dll", win32::kHidden | win32::kSystem},
               {"system.sys", win32::kSystem},
               {".dotted", 0},
               {"plain.txt", 0}};
  for (const auto& file : files) {
    folder_.WriteFile(file.name);
    ASSERT_TRUE(win32::SetAttributes(folder_.root() / file.name, file.attributes)) << file.name;
  }
  EXPECT_EQ(Scan(Root()), (FileNameList{u".dotted", u"plain.txt", u"system.sys"}));
#endif
}

TEST_F(FolderScanTest, LinkToAFolderIsNotListedLinkToAFileIs) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  // GTEST_SKIP returns from the test body, so on Windows the lines from here on are compiled but
  // not run.
  folder_.MakeFolder("real");
  folder_.WriteFile("real/inside.txt");
  folder_.WriteFile("target.txt");
  folder_.MakeLink("real", "folder_link");
  folder_.MakeLink("target.txt", "file_link");
  // A link whose target does not exist leads to no directory, so it is listed like a file.
  folder_.MakeLink("nowhere", "dangling_link");
  EXPECT_EQ(Scan(Root()), (FileNameList{u"dangling_link", u"file_link", u"target.txt"}));
}

TEST_F(FolderScanTest, MissingFolderGivesNothing) {
  EXPECT_EQ(Scan(folder_.Text("absent")), FileNameList{});
  folder_.WriteFile("file.txt");
  EXPECT_EQ(Scan(folder_.Text("file.txt")), FileNameList{});  // a file is no folder
}

TEST_F(FolderScanTest, EarlierNamesAreDroppedAlsoWhenTheNewFolderIsMissing) {
  folder_.MakeFolder("one");
  folder_.MakeFolder("two");
  folder_.WriteFile("one/a.txt");
  folder_.WriteFile("two/b.txt");
  // "a.txt" is also a real name in "one": it must come out once, not once as a leftover and once
  // as found.
  list_ = {u"left over", u"a.txt"};
  EXPECT_EQ(Scan(folder_.Text("one")), FileNameList{u"a.txt"});
  EXPECT_EQ(Scan(folder_.Text("two")), FileNameList{u"b.txt"});
  EXPECT_EQ(Scan(folder_.Text("absent")), FileNameList{});
  EXPECT_TRUE(list_.empty());
}

// A run scans folder after folder into one list: each scan leaves exactly
// its own folder's names, longer or shorter, more or fewer than before.
TEST_F(FolderScanTest, EachScanOfOneListHoldsOnlyItsFolder) {
  for (const char* name : {"many/a", "many/b", "many/c", "many/d"}) folder_.WriteFile(name);
  folder_.WriteFile("few/a rather longer name than any before.txt");
  // The first scan writes "a" and "b" over these two strings and adds "c" and "d"; any tail left
  // of the long string would show in the comparison. The next scan then cuts four names to one,
  // and the last grows one back to four.
  list_ = {u"an earlier name, longer than the ones to come", u"x"};
  EXPECT_EQ(Scan(folder_.Text("many")), (FileNameList{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(Scan(folder_.Text("few")), FileNameList{u"a rather longer name than any before.txt"});
  EXPECT_EQ(Scan(folder_.Text("many")), (FileNameList{u"a", u"b", u"c", u"d"}));
}

TEST_F(FolderScanTest, TrailingDelimiterGivenOrNotListsTheSame) {
  folder_.WriteFile("a.txt");
  folder_.WriteFile("b.txt");
  const FileNameList expected{u"a.txt", u"b.txt"};
  EXPECT_EQ(Scan(Root()), expected);
  EXPECT_EQ(Scan(Root() + platform::kPathDelimiter), expected);
}

TEST_F(FolderScanTest, KeepsTheFileSystemsOrder) {
  for (const char* name : {"c.txt", "a.txt", "b.txt", "d.txt"}) folder_.WriteFile(name);
  FileNameList in_system_order;
  for (const std::string& name : folder_.Names()) {
    in_system_order.push_back(platform::FromNative(name));
  }
  // list_ is compared unsorted, against the order in which the folder's own listing gives the
  // names.
  GetFileList(Root(), u"*.*", list_);
  EXPECT_EQ(list_, in_system_order);
}

TEST_F(FolderScanTest, NameThatIsNotUtf8RoundTripsToItsBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names are UTF-16, with no byte that is not UTF-8";
#endif
  // "메모" in the old Korean code page, then 0xFF. Its middle bytes DE B8
  // happen to be well-formed UTF-8 (U+07B8); the rest are escapes.
  const std::string raw = "\xB8\xDE\xB8\xF0\xFF.hwp";
  folder_.WriteFile(raw, "memo");
  // A byte that is not UTF-8 becomes 0xDC00 plus its value, so B8 gives DCB8, while the pair DE B8
  // decodes to 07B8. The ASSERT ends the test on a mismatch, since front() below needs a name in
  // the list.
  ASSERT_EQ(Scan(Root()), FileNameList{u"\xDCB8\x07B8\xDCF0\xDCFF.hwp"});
  const std::u16string full = Root() + platform::kPathDelimiter + list_.front();
  EXPECT_TRUE(platform::FileExists(full));
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(full, content));
  EXPECT_EQ(content, "memo");
}

TEST_F(FolderScanTest, OtherPatternsFilterNames) {
  folder_.WriteFile("2016-01-01.Log");
  folder_.WriteFile("2016-01-02.Log");
  folder_.WriteFile("2016-01-03.LOG");
  folder_.WriteFile("notes.txt");
#ifdef _WIN32
  // Windows matches patterns ignoring case.
  const FileNameList expected{u"2016-01-01.Log", u"2016-01-02.Log", u"2016-01-03.LOG"};
#else
  // Here case counts, so the ".LOG" file stays out and the expected count is 2 instead of 3.
  const FileNameList expected{u"2016-01-01.Log", u"2016-01-02.Log"};
#endif
  EXPECT_EQ(GetFileList(Root(), u"*.Log", list_), static_cast<int>(expected.size()));
  std::sort(list_.begin(), list_.end());
  EXPECT_EQ(list_, expected);
}

// A Korean name reaches the system as the very text it is listed with.
TEST_F(FolderScanTest, KoreanNameIsListedAndFoundAgain) {
  folder_.WriteFile("보고서.hwp", "report");
  ASSERT_EQ(Scan(Root()), FileNameList{u"보고서.hwp"});
  std::string content;
  // The path is built from the listed name, not from the literal, so reading "report" back shows
  // that the name survives the way out and in again.
  ASSERT_TRUE(platform::ReadWholeFile(Root() + platform::kPathDelimiter + list_.front(), content));
  EXPECT_EQ(content, "report");
}

}  // namespace
}  // namespace morwick
