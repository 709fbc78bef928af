#include "platform/dir_enum.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/name_pattern.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

struct Seen {
  bool hidden;
  bool directory;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::map<std::u16string, Seen> ListAll(const std::u16string& folder,
                                       const std::u16string& pattern = u"*.*") {
  std::map<std::u16string, Seen> seen;
  DirEnumerator list(folder, pattern);
  DirEntry entry;
  while (list.Next(entry)) seen[entry.name] = {entry.hidden, entry.directory};
  return seen;
}

class DirEnumTest : public ::testing::Test {
 protected:
  std::u16string Root() const { return folder_.Text(); }
  testing::TempFolder folder_;
};

TEST_F(DirEnumTest, ReportsHiddenAndDirectoryBitsOfEveryKindOfEntry) {
  folder_.WriteFile("plain.txt");
  folder_.WriteFile(".profile");
  folder_.WriteFile("noext");
  folder_.MakeFolder("sub");
  folder_.MakeFolder(".git");
  folder_.MakeLink("sub", "to_sub");
  folder_.MakeLink("plain.txt", "to_file");
  folder_.MakeLink("missing", "dangling");

  const std::map<std::u16string, Seen> expected{
      {u".", {true, true}},          {u"..", {true, true}},      {u"plain.txt", {false, false}},
      {u".profile", {true, false}},  {u"noext", {false, false}}, {u"sub", {false, true}},
      {u".git", {true, true}},       {u"to_sub", {false, true}}, {u"to_file", {false, false}},
      {u"dangling", {false, false}},
  };
  EXPECT_EQ(ListAll(Root()), expected);
}

TEST_F(DirEnumTest, TrailingDelimiterMakesNoDifference) {
  folder_.WriteFile("a.txt");
  EXPECT_EQ(ListAll(Root()), ListAll(Root() + u"/"));
  EXPECT_EQ(ListAll(Root()).count(u"a.txt"), 1u);
}

TEST_F(DirEnumTest, PatternFiltersNames) {
  folder_.WriteFile("a.txt");
  folder_.WriteFile("b.doc");
  folder_.WriteFile("ab.txt");
  const auto seen = ListAll(Root(), u"?.txt");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.begin()->first, u"a.txt");
}

TEST_F(DirEnumTest, MissingFolderDoesNotOpen) {
  DirEnumerator list(Root() + u"/absent", u"*.*");
  EXPECT_FALSE(list.is_open());
  DirEntry entry;
  EXPECT_FALSE(list.Next(entry));
}

TEST_F(DirEnumTest, AFileIsNoFolderToEnumerate) {
  folder_.WriteFile("a.txt");
  DirEnumerator list(Root() + u"/a.txt", u"*.*");
  EXPECT_FALSE(list.is_open());
}

TEST_F(DirEnumTest, StaysFinishedAfterTheEnd) {
  DirEnumerator list(Root(), u"*.*");
  ASSERT_TRUE(list.is_open());
  DirEntry entry;
  int count = 0;
  while (list.Next(entry)) ++count;
  EXPECT_EQ(count, 2);  // "." and ".."
  EXPECT_FALSE(list.Next(entry));
}

TEST_F(DirEnumTest, FolderIdFollowsLinksAndTellsFoldersApart) {
  folder_.MakeFolder("one");
  folder_.MakeFolder("two");
  folder_.MakeLink("one", "link");
  folder_.WriteFile("file");
  const auto one = GetFolderId(Root() + u"/one");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(GetFolderId(Root() + u"/link"), one);
  EXPECT_EQ(GetFolderId(Root() + u"/one/"), one);
  EXPECT_NE(GetFolderId(Root() + u"/two"), one);
  EXPECT_FALSE(GetFolderId(Root() + u"/absent").has_value());
  EXPECT_FALSE(GetFolderId(Root() + u"/file").has_value());
}

struct PatternRow {
  const char* label;
  std::u16string name;
  std::u16string pattern;
  bool matches;
};

void PrintTo(const PatternRow& row, std::ostream* out) { *out << row.label; }

class NamePatternTest : public ::testing::TestWithParam<PatternRow> {};

TEST_P(NamePatternTest, Matches) {
  EXPECT_EQ(MatchesNamePattern(GetParam().name, GetParam().pattern), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NamePatternTest,
    ::testing::Values(PatternRow{"StarDotStarWithoutDot", u"README", u"*.*", true},
                      PatternRow{"StarDotStarDot", u".", u"*.*", true},
                      PatternRow{"StarDotStarEmpty", u"", u"*.*", true},
                      PatternRow{"StarAlone", u"a.b", u"*", true},
                      PatternRow{"Literal", u"a.b", u"a.b", true},
                      PatternRow{"LiteralIsCaseSensitive", u"A.B", u"a.b", false},
                      PatternRow{"QuestionIsOneUnit", u"ab", u"a?", true},
                      PatternRow{"QuestionNeedsAUnit", u"a", u"a?", false},
                      PatternRow{"Suffix", u"day.Log", u"*.Log", true},
                      PatternRow{"SuffixWrongCase", u"day.log", u"*.Log", false},
                      PatternRow{"StarBacktracks", u"a.Log.Log", u"*.Log", true},
                      PatternRow{"StarInMiddle", u"abXcdYcd", u"ab*cd", true},
                      PatternRow{"StarInMiddleNoEnd", u"abXcdY", u"ab*cd", false},
                      PatternRow{"TwoStars", u"2016-01-01.Log", u"*-*.Log", true},
                      PatternRow{"OutsideBmpUnits", u"\xD83D\xDE00", u"??", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morwick::platform
