#include "platform/dir_enum.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/name_pattern.h"
#include "platform/path.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

struct Seen {
  bool hidden;
  bool directory;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << (seen.hidden ? "hidden " : "visible ") << (seen.directory ? "folder" : "file");
}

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
  std::u16string At(const std::u16string& name) const { return Root() + kPathDelimiter + name; }
  testing::TempFolder folder_;
};

TEST_F(DirEnumTest, ReportsHiddenAndDirectoryBitsOfFilesAndFolders) {
  folder_.WriteFile("plain.txt");
  folder_.WriteFile(".profile");
  folder_.Hide(".profile");
  folder_.WriteFile("noext");
  folder_.MakeFolder("sub");
  folder_.MakeFolder(".git");
  folder_.Hide(".git");
#ifdef _WIN32
  // "." and ".." carry their folders' attributes, and those are not hidden.
  const Seen dots{false, true};
#else
  const Seen dots{true, true};
#endif
  const std::map<std::u16string, Seen> expected{
      {u".", dots},
      {u"..", dots},
      {u"plain.txt", {false, false}},
      {u".profile", {true, false}},
      {u"noext", {false, false}},
      {u"sub", {false, true}},
      {u".git", {true, true}},
  };
  EXPECT_EQ(ListAll(Root()), expected);
}

TEST_F(DirEnumTest, ReportsLinksByWhatTheyLeadTo) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  folder_.WriteFile("plain.txt");
  folder_.MakeFolder("sub");
  folder_.MakeLink("sub", "to_sub");
  folder_.MakeLink("plain.txt", "to_file");
  folder_.MakeLink("missing", "dangling");
  folder_.MakeLink("sub", ".hidden_link");
  const std::map<std::u16string, Seen> expected{
      {u".", {true, true}},           {u"..", {true, true}},
      {u"plain.txt", {false, false}}, {u"sub", {false, true}},
      {u"to_sub", {false, true}},     {u"to_file", {false, false}},
      {u"dangling", {false, false}},  {u".hidden_link", {true, true}},
  };
  EXPECT_EQ(ListAll(Root()), expected);
}

// Windows hides by the attribute alone: a name with a leading dot is as
// visible as any other, and one without is hidden when it has the attribute.
TEST_F(DirEnumTest, HiddenIsTheAttributeWhateverTheName) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX hides by the leading dot and has no hidden attribute";
#endif
  folder_.WriteFile("shy.txt");
  folder_.Hide("shy.txt");
  folder_.MakeFolder("private");
  folder_.Hide("private");
  folder_.WriteFile(".dotted");
  folder_.MakeFolder(".config");
  const auto seen = ListAll(Root());
  EXPECT_EQ(seen.at(u"shy.txt"), (Seen{true, false}));
  EXPECT_EQ(seen.at(u"private"), (Seen{true, true}));
  EXPECT_EQ(seen.at(u".dotted"), (Seen{false, false}));
  EXPECT_EQ(seen.at(u".config"), (Seen{false, true}));
}

TEST_F(DirEnumTest, TrailingDelimiterMakesNoDifference) {
  folder_.WriteFile("a.txt");
  EXPECT_EQ(ListAll(Root()), ListAll(Root() + kPathDelimiter));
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

// Each system matches as its own file names compare: Windows ignores case.
TEST_F(DirEnumTest, PatternMatchesCaseAsTheSystemComparesNames) {
  folder_.WriteFile("day.Log");
  folder_.WriteFile("DAY2.LOG");
  folder_.WriteFile("notes.txt");
#ifdef _WIN32
  const std::set<std::u16string> expected{u"day.Log", u"DAY2.LOG"};
#else
  const std::set<std::u16string> expected{u"day.Log"};
#endif
  std::set<std::u16string> names;
  for (const auto& [name, seen] : ListAll(Root(), u"*.Log")) names.insert(name);
  EXPECT_EQ(names, expected);
}

TEST_F(DirEnumTest, MissingFolderDoesNotOpen) {
  DirEnumerator list(At(u"absent"), u"*.*");
  EXPECT_FALSE(list.is_open());
  DirEntry entry;
  EXPECT_FALSE(list.Next(entry));
}

TEST_F(DirEnumTest, AFileIsNoFolderToEnumerate) {
  folder_.WriteFile("a.txt");
  DirEnumerator list(At(u"a.txt"), u"*.*");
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

TEST_F(DirEnumTest, FolderIdTellsFoldersApart) {
  folder_.MakeFolder("one");
  folder_.MakeFolder("two");
  folder_.WriteFile("file");
  const auto one = GetFolderId(At(u"one"));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(GetFolderId(At(u"one") + kPathDelimiter), one);
  EXPECT_NE(GetFolderId(At(u"two")), one);
  EXPECT_FALSE(GetFolderId(At(u"absent")).has_value());
  EXPECT_FALSE(GetFolderId(At(u"file")).has_value());
}

TEST_F(DirEnumTest, FolderIdFollowsLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  folder_.MakeFolder("one");
  folder_.MakeLink("one", "link");
  const auto one = GetFolderId(At(u"one"));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(GetFolderId(At(u"link")), one);
}

// The undo's walk below a named folder takes no link: a link to a folder
// has no identity of its own here, while a link above the entry is followed.
TEST_F(DirEnumTest, FolderIdNotFollowingLinkRefusesOnlyALinkAtThePath) {
  folder_.MakeFolder("one/sub");
  folder_.WriteFile("file", "x");
  const auto one = GetFolderId(At(u"one"));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(GetFolderIdNotFollowingLink(At(u"one")), one);
  EXPECT_EQ(GetFolderIdNotFollowingLink(At(u"one") + kPathDelimiter), one);
  EXPECT_FALSE(GetFolderIdNotFollowingLink(At(u"file")).has_value());
  EXPECT_FALSE(GetFolderIdNotFollowingLink(At(u"absent")).has_value());
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  folder_.MakeLink("one", "link");
  EXPECT_FALSE(GetFolderIdNotFollowingLink(At(u"link")).has_value());
  EXPECT_FALSE(GetFolderIdNotFollowingLink(At(u"link") + kPathDelimiter).has_value());
  EXPECT_EQ(GetFolderIdNotFollowingLink(At(u"link") + kPathDelimiter + u"sub"),
            GetFolderId(At(u"one") + kPathDelimiter + u"sub"));
}

// A name that differs only in letter case names the same folder on Windows,
// and no folder at all on POSIX.
TEST_F(DirEnumTest, FolderIdOfANameInAnotherLetterCase) {
  folder_.MakeFolder("Store");
  const auto store = GetFolderId(At(u"Store"));
  ASSERT_TRUE(store.has_value());
#ifdef _WIN32
  EXPECT_EQ(GetFolderId(At(u"STORE")), store);
#else
  EXPECT_FALSE(GetFolderId(At(u"STORE")).has_value());
#endif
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
