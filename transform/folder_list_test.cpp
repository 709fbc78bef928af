#include "transform/folder_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

std::vector<std::u16string> Entries(const TargetFolderList& list) {
  std::vector<std::u16string> entries;
  for (int i = 0; i < list.Count(); ++i) entries.push_back(list.At(i));
  return entries;
}

std::vector<std::string> EntriesUtf8(const TargetFolderList& list) {
  std::vector<std::string> entries;
  for (const auto& entry : Entries(list)) entries.push_back(platform::ToUtf8(entry));
  return entries;
}

// ---------------------------------------------------------------------------
// Letter case folding

struct FoldRow {
  const char* name;
  char16_t unit;
  char16_t folded;
};

void PrintTo(const FoldRow& row, std::ostream* out) { *out << row.name; }

class FoldLetterCaseTest : public ::testing::TestWithParam<FoldRow> {};

TEST_P(FoldLetterCaseTest, FoldsOneCodeUnit) {
  EXPECT_EQ(static_cast<int>(FoldLetterCase(GetParam().unit)), static_cast<int>(GetParam().folded));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FoldLetterCaseTest,
    ::testing::Values(
        FoldRow{"AsciiUpper_A", u'A', u'a'}, FoldRow{"AsciiUpper_Z", u'Z', u'z'},
        FoldRow{"AsciiLower", u'q', u'q'}, FoldRow{"AsciiAt", u'@', u'@'},
        FoldRow{"AsciiBracket", u'[', u'['}, FoldRow{"Digit", u'7', u'7'},
        FoldRow{"Latin1_AGrave", u'\u00C0', u'\u00E0'},
        FoldRow{"Latin1_Thorn", u'\u00DE', u'\u00FE'},
        FoldRow{"Latin1_Multiply", u'\u00D7', u'\u00D7'},
        FoldRow{"Latin1_SharpS", u'\u00DF', u'\u00DF'},
        FoldRow{"Latin1_Micro", u'\u00B5', u'\u03BC'},
        FoldRow{"ExtA_AMacron", u'\u0100', u'\u0101'},
        FoldRow{"ExtA_aMacron", u'\u0101', u'\u0101'},
        FoldRow{"ExtA_IDotAbove", u'\u0130', u'\u0130'},
        FoldRow{"ExtA_DotlessI", u'\u0131', u'\u0131'}, FoldRow{"ExtA_IJ", u'\u0132', u'\u0133'},
        FoldRow{"ExtA_Kra", u'\u0138', u'\u0138'}, FoldRow{"ExtA_LAcute", u'\u0139', u'\u013A'},
        FoldRow{"ExtA_lAcute", u'\u013A', u'\u013A'}, FoldRow{"ExtA_Eng", u'\u014A', u'\u014B'},
        FoldRow{"ExtA_YDiaeresis", u'\u0178', u'\u00FF'},
        FoldRow{"ExtA_ZAcute", u'\u0179', u'\u017A'}, FoldRow{"ExtA_ZCaron", u'\u017D', u'\u017E'},
        FoldRow{"ExtA_LongS", u'\u017F', u's'}, FoldRow{"Greek_Alpha", u'\u0391', u'\u03B1'},
        FoldRow{"Greek_Omega", u'\u03A9', u'\u03C9'}, FoldRow{"Greek_Sigma", u'\u03A3', u'\u03C3'},
        FoldRow{"Greek_FinalSigma", u'\u03C2', u'\u03C3'},
        FoldRow{"Greek_AlphaTonos", u'\u0386', u'\u03AC'},
        FoldRow{"Greek_EpsilonTonos", u'\u0388', u'\u03AD'},
        FoldRow{"Greek_OmicronTonos", u'\u038C', u'\u03CC'},
        FoldRow{"Greek_OmegaTonos", u'\u038F', u'\u03CE'},
        FoldRow{"Greek_alpha", u'\u03B1', u'\u03B1'}, FoldRow{"Cyrillic_Io", u'\u0401', u'\u0451'},
        FoldRow{"Cyrillic_A", u'\u0410', u'\u0430'}, FoldRow{"Cyrillic_Ya", u'\u042F', u'\u044F'},
        FoldRow{"Cyrillic_ya", u'\u044F', u'\u044F'}, FoldRow{"Cyrillic_Yat", u'\u0462', u'\u0463'},
        FoldRow{"Cyrillic_Palochka", u'\u04C0', u'\u04CF'},
        FoldRow{"Cyrillic_ZheBreve", u'\u04C1', u'\u04C2'},
        FoldRow{"Cyrillic_ABreve", u'\u04D0', u'\u04D1'},
        FoldRow{"Fullwidth_A", u'\uFF21', u'\uFF41'}, FoldRow{"Fullwidth_Z", u'\uFF3A', u'\uFF5A'},
        FoldRow{"Fullwidth_a", u'\uFF41', u'\uFF41'}, FoldRow{"Hangul", u'\uAC00', u'\uAC00'},
        FoldRow{"EscapedByte", u'\xDC80', u'\xDC80'}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The list and its index

TEST(TargetFolderListTest, FindComparesWholeTextIgnoringLetterCase) {
  TargetFolderList list;
  list.Append(u"/Store/Ab");
  list.Append(u"/Store/Λόγος/Ёлка");
  EXPECT_EQ(list.Find(u"/store/AB"), 0);
  EXPECT_EQ(list.Find(u"/STORE/ΛΌΓΟΣ/ёЛКА"), 1);
  EXPECT_EQ(list.Find(u"/store/A"), -1);
  EXPECT_EQ(list.Find(u"/store/ab/"), -1);
  EXPECT_EQ(list.Find(u"/store/abc"), -1);
  EXPECT_EQ(list.Find(u""), -1);
}

TEST(TargetFolderListTest, PositionsFollowDeletesInTheMiddle) {
  TargetFolderList list;
  for (const char16_t* path : {u"/a", u"/b", u"/c", u"/d", u"/e"}) list.Append(path);
  list.Delete(1);
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"/a", u"/c", u"/d", u"/e"}));
  EXPECT_EQ(list.Find(u"/B"), -1);
  EXPECT_EQ(list.Find(u"/C"), 1);
  EXPECT_EQ(list.Find(u"/e"), 3);
  list.Delete(0);
  list.Append(u"/b");
  EXPECT_EQ(list.Find(u"/c"), 0);
  EXPECT_EQ(list.Find(u"/e"), 2);
  EXPECT_EQ(list.Find(u"/b"), 3);
}

TEST(TargetFolderListTest, FindAnswersTheFirstOfEntriesEqualInLetterCase) {
  // The walk never appends such a pair, but a caller of Append may.
  TargetFolderList list;
  list.Append(u"/x");
  list.Append(u"/y");
  list.Append(u"/X");
  EXPECT_EQ(list.Find(u"/x"), 0);
  list.Delete(0);
  EXPECT_EQ(list.Find(u"/x"), 1);
  EXPECT_EQ(list.At(1), u"/X");
  list.Delete(1);
  EXPECT_EQ(list.Find(u"/X"), -1);
  EXPECT_EQ(list.Find(u"/y"), 0);
}

TEST(TargetFolderListTest, ClearEmptiesListAndIndex) {
  TargetFolderList list;
  list.Append(u"/a");
  list.Append(u"/b");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find(u"/a"), -1);
  EXPECT_EQ(list.Find(u"/b"), -1);
  list.Append(u"/b");
  EXPECT_EQ(list.Find(u"/B"), 0);
  EXPECT_EQ(list.Find(u"/a"), -1);
}

TEST(TargetFolderListTest, PositionsOutsideTheListAreRefused) {
  TargetFolderList list;
  list.Append(u"/a");
  list.Delete(-1);
  list.Delete(1);
  EXPECT_EQ(Entries(list), std::vector<std::u16string>{u"/a"});
  EXPECT_THROW(list.At(1), Exception);
  EXPECT_THROW(list.At(-1), Exception);
  list.Delete(0);
  EXPECT_THROW(list.At(0), Exception);
}

// Random appends, deletes and clears, checked after every step against a
// plain search of the whole list from the top.
TEST(TargetFolderListTest, IndexAgreesWithLinearSearchUnderRandomEdits) {
  const std::vector<std::u16string> spellings = {u"/p/a", u"/P/A", u"/p/b", u"/p/B", u"/q",
                                                 u"/Q",   u"/q/ä", u"/q/Ä", u"/r"};
  auto linear_find = [](const TargetFolderList& list, const std::u16string& path) {
    for (int i = 0; i < list.Count(); ++i) {
      if (FoldLetterCase(list.At(i)) == FoldLetterCase(path)) return i;
    }
    return -1;
  };
  std::mt19937 random(20240506);
  TargetFolderList list;
  for (int step = 0; step < 3000; ++step) {
    const unsigned action = random() % 20;
    if (action < 11) {
      list.Append(spellings[random() % spellings.size()]);
    } else if (action < 19) {
      list.Delete(static_cast<int>(random() % (list.Count() + 2)) - 1);
    } else {
      list.Clear();
    }
    for (const auto& path : spellings) {
      ASSERT_EQ(list.Find(path), linear_find(list, path)) << "step " << step;
    }
  }
}

// ---------------------------------------------------------------------------
// The folder walk, on real trees

// Depth-first pre-order of the visible subfolders of `relative` in the order
// the file system lists them, found with the standard library (and the
// hidden attribute on Windows) alone.
void ReferenceWalk(const TempFolder& tree, const std::string& relative,
                   std::vector<std::string>& out) {
  for (const std::string& name : tree.Names(relative)) {
    const std::string child = relative + "/" + name;
    if (!tree.IsFolder(child) || tree.IsHidden(child)) continue;
    out.push_back(tree.Path(child));
    ReferenceWalk(tree, child, out);
  }
}

class AddFolderTreeTest : public ::testing::Test {
 protected:
  void MakeStore() {
    for (const char* folder : {"store/2016/01", "store/2016/02", "store/2017", "store/a.b"}) {
      tree_.MakeFolder(folder);
    }
    tree_.WriteFile("store/2016/report.docx", "x");
    tree_.WriteFile("store/top.txt", "x");
  }
  std::string P(const std::string& relative) const { return tree_.Path(relative); }
  std::u16string T(const std::string& relative) const { return tree_.Text(relative); }

  TempFolder tree_;
  TargetFolderList list_;
};

TEST_F(AddFolderTreeTest, ListsEachFolderFollowedByItsWholeSubtree) {
  MakeStore();
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  std::vector<std::string> expected = {P("store")};
  ReferenceWalk(tree_, "store", expected);
  EXPECT_EQ(EntriesUtf8(list_), expected);
  std::vector<std::string> sorted = EntriesUtf8(list_);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted,
            (std::vector<std::string>{P("store"), P("store/2016"), P("store/2016/01"),
                                      P("store/2016/02"), P("store/2017"), P("store/a.b")}));
  // Pre-order: 2016's children come directly after it.
  const auto entries = EntriesUtf8(list_);
  const auto at_2016 = std::find(entries.begin(), entries.end(), P("store/2016")) - entries.begin();
  std::vector<std::string> after_2016(entries.begin() + at_2016 + 1, entries.begin() + at_2016 + 3);
  std::sort(after_2016.begin(), after_2016.end());
  EXPECT_EQ(after_2016, (std::vector<std::string>{P("store/2016/01"), P("store/2016/02")}));
}

TEST_F(AddFolderTreeTest, PickedPathEndingInDelimiterGivesChildrenNoDoubledOne) {
  tree_.MakeFolder("store/sub");
  const std::u16string picked = T("store") + platform::kPathDelimiter;
  ASSERT_TRUE(AddFolderTree(list_, picked));
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{picked, T("store/sub")}));
}

TEST_F(AddFolderTreeTest, FolderListedInAnotherLetterCaseChangesNothing) {
  tree_.MakeFolder("Store/sub");
  ASSERT_TRUE(AddFolderTree(list_, T("Store")));
  tree_.MakeFolder("Store/new");  // created since: not picked up
  list_.Delete(1);                // excluded since: stays excluded
  EXPECT_FALSE(AddFolderTree(list_, T("STORE")));
  EXPECT_FALSE(AddFolderTree(list_, T("store")));
  EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T("Store")});
  list_.Clear();
  ASSERT_TRUE(AddFolderTree(list_, T("Store")));
  EXPECT_EQ(list_.Count(), 3);
  EXPECT_GE(list_.Find(T("Store/new")), 1);
  EXPECT_GE(list_.Find(T("Store/sub")), 1);
}

// Names that differ only in letter case are one folder on Windows: a folder
// picked in another case than it is stored in is walked, its subfolders
// listed under the picked spelling. On POSIX that is no folder at all.
TEST_F(AddFolderTreeTest, FolderPickedInAnotherLetterCase) {
  tree_.MakeFolder("Store/sub");
  ASSERT_TRUE(AddFolderTree(list_, T("STORE")));
#ifdef _WIN32
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{T("STORE"), T("STORE/sub")}));
#else
  EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T("STORE")});
#endif
  EXPECT_FALSE(AddFolderTree(list_, T("Store")));
}

TEST_F(AddFolderTreeTest, FolderPickedAboveListedOnesWalksOnlyWhatIsNotListed) {
  MakeStore();
  ASSERT_TRUE(AddFolderTree(list_, T("store/2016")));
  list_.Delete(list_.Find(T("store/2016/01")));
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  // 2016 is listed, so nothing below it is walked and 01 stays excluded.
  std::vector<std::u16string> entries = Entries(list_);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], T("store/2016"));
  EXPECT_EQ(entries[1], T("store/2016/02"));
  EXPECT_EQ(entries[2], T("store"));
  std::sort(entries.begin() + 3, entries.end());
  EXPECT_EQ(entries[3], T("store/2017"));
  EXPECT_EQ(entries[4], T("store/a.b"));
  EXPECT_EQ(list_.Find(T("store/2016/01")), -1);
}

TEST_F(AddFolderTreeTest, ExcludedFolderPickedAgainComesBackAtTheEnd) {
  MakeStore();
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  list_.Delete(list_.Find(T("store/2016/01")));
  list_.Delete(list_.Find(T("store/2016")));
  ASSERT_TRUE(AddFolderTree(list_, T("store/2016")));
  const std::vector<std::u16string> entries = Entries(list_);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[4], T("store/2016"));
  EXPECT_EQ(entries[5], T("store/2016/01"));
}

TEST_F(AddFolderTreeTest, HiddenSubfolderIsSkippedWithEverythingBelow) {
  tree_.MakeFolder("store/.hidden/inner");
  tree_.Hide("store/.hidden");
  tree_.MakeFolder("store/shown");
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{T("store"), T("store/shown")}));
  // Picked directly, a hidden folder is listed and walked.
  ASSERT_TRUE(AddFolderTree(list_, T("store/.hidden")));
  EXPECT_EQ(Entries(list_),
            (std::vector<std::u16string>{T("store"), T("store/shown"), T("store/.hidden"),
                                         T("store/.hidden/inner")}));
}

// Windows hides a folder by its attribute, whatever its name.
TEST_F(AddFolderTreeTest, HiddenIsTheAttributeWhateverTheName) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX hides by the leading dot and has no hidden attribute";
#endif
  tree_.MakeFolder("store/private/inner");
  tree_.Hide("store/private");
  tree_.MakeFolder("store/.config/inner");
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{T("store"), T("store/.config"),
                                                         T("store/.config/inner")}));
}

TEST_F(AddFolderTreeTest, LinkToAFolderIsFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  tree_.MakeFolder("store");
  tree_.MakeFolder("elsewhere/deep/deeper");
  tree_.WriteFile("elsewhere/file.txt", "x");
  tree_.MakeLink(P("elsewhere"), "store/link");
  fs::create_symlink(tree_.Path("elsewhere/file.txt"), tree_.Path("store/file_link"));
  fs::create_symlink(tree_.Path("missing"), tree_.Path("store/dangling"));
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  EXPECT_EQ(Entries(list_),
            (std::vector<std::u16string>{T("store"), T("store/link"), T("store/link/deep"),
                                         T("store/link/deep/deeper")}));
}

struct CycleRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link -> stored target
  std::vector<std::string> expected;                       // sorted, relative
};

void PrintTo(const CycleRow& row, std::ostream* out) { *out << row.name; }

class AddFolderTreeCycleTest : public AddFolderTreeTest,
                               public ::testing::WithParamInterface<CycleRow> {};

TEST_P(AddFolderTreeCycleTest, LinkBackUpTheTreeIsListedButNotWalked) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  tree_.MakeFolder("store/a/b");
  tree_.MakeFolder("store/c");
  const std::string absolute = "ABSOLUTE:";
  for (const auto& [link, target] : GetParam().links) {
    const bool is_absolute = target.rfind(absolute, 0) == 0;
    tree_.MakeLink(is_absolute ? P(target.substr(absolute.size())) : target, link);
  }
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  std::vector<std::string> entries = EntriesUtf8(list_);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected;
  for (const auto& relative : GetParam().expected) expected.push_back(P(relative));
  EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddFolderTreeCycleTest,
    ::testing::Values(CycleRow{"LinkToItsOwnFolder",
                               {{"store/a/self", "."}},
                               {"store", "store/a", "store/a/b", "store/a/self", "store/c"}},
                      CycleRow{"LinkToThePickedFolder",
                               {{"store/a/b/top", "../.."}},
                               {"store", "store/a", "store/a/b", "store/a/b/top", "store/c"}},
                      CycleRow{"LinkToParentByAbsolutePath",
                               {{"store/a/b/up", "ABSOLUTE:store/a"}},
                               {"store", "store/a", "store/a/b", "store/a/b/up", "store/c"}},
                      // Sibling links are followed until they lead back up the walk.
                      CycleRow{
                          "TwoSiblingsLinkedToEachOther",
                          {{"store/a/to_c", "../c"}, {"store/c/to_a", "../a"}},
                          {"store", "store/a", "store/a/b", "store/a/to_c", "store/a/to_c/to_a",
                           "store/c", "store/c/to_a", "store/c/to_a/b", "store/c/to_a/to_c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddFolderTreeTest, FolderThatCannotBeEnumeratedAddsExactlyOneEntry) {
  tree_.WriteFile("plain_file", "x");
  tree_.MakeFolder("empty");
  tree_.WriteFile("only_files/a.txt", "x");
  for (const char* picked : {"missing", "plain_file", "empty", "only_files"}) {
    list_.Clear();
    ASSERT_TRUE(AddFolderTree(list_, T(picked))) << picked;
    EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T(picked)}) << picked;
  }
}

}  // namespace
}  // namespace morwick
