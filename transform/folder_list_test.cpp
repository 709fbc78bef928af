#include "transform/folder_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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
//
// Paths under /nonexistent name no folder: no identity can be read for them,
// so they meet the duplicate test by text alone.

TEST(TargetFolderListTest, FindComparesWholeTextIgnoringLetterCase) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX tells folders apart by identity, names by exact text";
#endif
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

TEST(TargetFolderListTest, PathsWithoutIdentityAreComparedByExactText) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows compares texts ignoring letter case";
#endif
  TargetFolderList list;
  list.Append(u"/nonexistent/Store/Ab");
  list.Append(u"/nonexistent/Λόγος");
  EXPECT_EQ(list.Find(u"/nonexistent/Store/Ab"), 0);
  EXPECT_EQ(list.Find(u"/nonexistent/Λόγος"), 1);
  EXPECT_EQ(list.Find(u"/nonexistent/store/Ab"), -1);
  EXPECT_EQ(list.Find(u"/nonexistent/ΛΌΓΟΣ"), -1);
  EXPECT_EQ(list.Find(u"/nonexistent/Store/Ab/"), -1);
  EXPECT_EQ(list.Find(u"/nonexistent/Store/A"), -1);
  EXPECT_EQ(list.Find(u""), -1);
  EXPECT_FALSE(list.IdAt(0).has_value());
}

TEST(TargetFolderListTest, PositionsFollowDeletesInTheMiddle) {
  TargetFolderList list;
  for (const char16_t* path : {u"/nonexistent/a", u"/nonexistent/b", u"/nonexistent/c",
                               u"/nonexistent/d", u"/nonexistent/e"}) {
    list.Append(path);
  }
  list.Delete(1);
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"/nonexistent/a", u"/nonexistent/c",
                                                        u"/nonexistent/d", u"/nonexistent/e"}));
  EXPECT_EQ(list.Find(u"/nonexistent/b"), -1);
  EXPECT_EQ(list.Find(u"/nonexistent/c"), 1);
  EXPECT_EQ(list.Find(u"/nonexistent/e"), 3);
  list.Delete(0);
  list.Append(u"/nonexistent/b");
  EXPECT_EQ(list.Find(u"/nonexistent/c"), 0);
  EXPECT_EQ(list.Find(u"/nonexistent/e"), 2);
  EXPECT_EQ(list.Find(u"/nonexistent/b"), 3);
}

// The walk never appends such a pair, but a caller of Append may: "/X"
// beside "/x" on Windows, "/x" twice on POSIX.
TEST(TargetFolderListTest, FindAnswersTheFirstOfDuplicateEntries) {
#ifdef _WIN32
  const std::u16string twin = u"/nonexistent/X";
#else
  const std::u16string twin = u"/nonexistent/x";
#endif
  TargetFolderList list;
  list.Append(u"/nonexistent/x");
  list.Append(u"/nonexistent/y");
  list.Append(twin);
  EXPECT_EQ(list.Find(u"/nonexistent/x"), 0);
  list.Delete(0);
  EXPECT_EQ(list.Find(u"/nonexistent/x"), 1);
  EXPECT_EQ(list.At(1), twin);
  list.Delete(1);
  EXPECT_EQ(list.Find(twin), -1);
  EXPECT_EQ(list.Find(u"/nonexistent/y"), 0);
}

TEST(TargetFolderListTest, ClearEmptiesListAndIndexes) {
  TempFolder tree;
  tree.MakeFolder("real");
  TargetFolderList list;
  list.Append(u"/nonexistent/a");
  list.Append(tree.Text("real"));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find(u"/nonexistent/a"), -1);
  EXPECT_EQ(list.Find(tree.Text("real")), -1);
  list.Append(tree.Text("real"));
  EXPECT_EQ(list.Find(tree.Text("real")), 0);
  EXPECT_EQ(list.Find(u"/nonexistent/a"), -1);
  EXPECT_EQ(list.IdAt(0), platform::GetFolderId(tree.Text("real")));
}

TEST(TargetFolderListTest, PositionsOutsideTheListAreRefused) {
  TargetFolderList list;
  list.Append(u"/nonexistent/a");
  list.Delete(-1);
  list.Delete(1);
  EXPECT_EQ(Entries(list), std::vector<std::u16string>{u"/nonexistent/a"});
  EXPECT_THROW(list.At(1), Exception);
  EXPECT_THROW(list.At(-1), Exception);
  EXPECT_THROW(list.IdAt(1), Exception);
  EXPECT_THROW(list.IdAt(-1), Exception);
  list.Delete(0);
  EXPECT_THROW(list.At(0), Exception);
  EXPECT_THROW(list.IdAt(0), Exception);
}

// The identity is the one the folder had when its entry was appended: a
// folder put in its place since is another folder, which a run can tell.
TEST(TargetFolderListTest, IdentityIsTakenWhenTheEntryIsAppended) {
  TempFolder tree;
  tree.MakeFolder("store/a");
  tree.MakeFolder("store/b");
  TargetFolderList list;
  list.Append(tree.Text("store/a"));
  list.Append(tree.Text("store/b"), std::nullopt);  // the caller could not read it
  list.Append(tree.Text("store/missing"));
  const std::optional<platform::FolderId> listed = platform::GetFolderId(tree.Text("store/a"));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(list.IdAt(0), listed);
  EXPECT_FALSE(list.IdAt(1).has_value());
  EXPECT_FALSE(list.IdAt(2).has_value());

  fs::rename(tree.Path("store/a"), tree.Path("store/moved"));
  tree.MakeFolder("store/a");
  EXPECT_EQ(list.IdAt(0), listed);
  EXPECT_NE(platform::GetFolderId(tree.Text("store/a")), listed);
  EXPECT_EQ(platform::GetFolderId(tree.Text("store/moved")), listed);
}

// One folder, one entry: on POSIX whatever path names it; on Windows the
// text rule stands and each spelling is its own entry.
TEST(TargetFolderListTest, SameFolderUnderAnotherPathIsOneEntry) {
  TempFolder tree;
  tree.MakeFolder("s/inner");
  tree.MakeFolder("t");
#ifndef _WIN32
  tree.MakeLink(tree.Path("s"), "link_to_s");
#endif
  TargetFolderList list;
  list.Append(tree.Text("s"));
  list.Append(tree.Text("t"));
  const std::u16string sep(1, platform::kPathDelimiter);
  const std::vector<std::u16string> spellings = {tree.Text("s") + sep + u".." + sep + u"s",
                                                 tree.Text("s") + sep, tree.Text("s/inner/..")};
  for (const std::u16string& spelling : spellings) {
#ifdef _WIN32
    EXPECT_EQ(list.Find(spelling), -1) << platform::ToUtf8(spelling);
#else
    EXPECT_EQ(list.Find(spelling), 0) << platform::ToUtf8(spelling);
#endif
  }
#ifndef _WIN32
  EXPECT_EQ(list.Find(tree.Text("link_to_s")), 0);
#endif
  EXPECT_EQ(list.Find(tree.Text("s/inner")), -1);
  EXPECT_EQ(list.Find(tree.Text("t")), 1);
}

// On POSIX, texts decide only where an identity is missing on either side:
// an entry listed while its folder was missing, or a folder gone since.
TEST(TargetFolderListTest, EntryWithoutIdentityIsFoundByExactText) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows compares texts whatever the identities";
#endif
  TempFolder tree;
  tree.MakeFolder("gone");
  TargetFolderList list;
  list.Append(tree.Text("later"));  // missing now: no identity
  list.Append(tree.Text("gone"));   // listed with its identity
  tree.MakeFolder("later");
  // Moved away rather than deleted: a deleted folder's inode may be handed
  // to the next folder made, which would then be the same folder by its
  // identity.
  fs::rename(tree.Path("gone"), tree.Path("kept"));
  EXPECT_EQ(list.Find(tree.Text("later")), 0);
  EXPECT_EQ(list.Find(tree.Text("gone")), 1);
  tree.MakeLink(tree.Path("later"), "link_to_later");
  EXPECT_EQ(list.Find(tree.Text("link_to_later")), -1) << "the entry has no identity to match";
  // A folder made in the place of one listed with its identity is another.
  tree.MakeFolder("gone");
  EXPECT_EQ(list.Find(tree.Text("gone")), -1);
}

// Random appends, deletes and clears over real folders, links, other
// spellings and missing paths, checked after every step against a plain
// search of the whole list from the top with the platform's duplicate test.
TEST(TargetFolderListTest, IndexAgreesWithLinearSearchUnderRandomEdits) {
  TempFolder tree;
  tree.MakeFolder("p/a");
  tree.MakeFolder("p/b");
#ifndef _WIN32
  tree.MakeFolder("p/A");  // another folder on POSIX
  tree.MakeLink(tree.Path("p/a"), "p/la");
#endif
  const std::u16string sep(1, platform::kPathDelimiter);
  std::vector<std::u16string> spellings = {tree.Text("p/a"),
                                           tree.Text("p/A"),
                                           tree.Text("p/b"),
                                           tree.Text("p/B"),
                                           tree.Text("p/a") + sep + u".." + sep + u"a",
                                           tree.Text("p"),
                                           tree.Text("q"),
                                           tree.Text("Q"),
                                           tree.Text("q/ä"),
                                           tree.Text("q/Ä")};
#ifndef _WIN32
  spellings.push_back(tree.Text("p/la"));
#endif
  // The tree does not change: each spelling's identity is read once, and
  // handed to Find and Append as the walk hands them what it has read.
  std::map<std::u16string, std::optional<platform::FolderId>> ids;
  for (const auto& path : spellings) ids[path] = platform::GetFolderId(path);
  auto same = [&ids](const std::u16string& listed, const std::u16string& path) {
#ifdef _WIN32
    (void)ids;
    return FoldLetterCase(listed) == FoldLetterCase(path);
#else
    const auto& listed_id = ids.at(listed);
    const auto& path_id = ids.at(path);
    return listed_id && path_id ? *listed_id == *path_id : listed == path;
#endif
  };
  auto linear_find = [&](const TargetFolderList& list, const std::u16string& path) {
    for (int i = 0; i < list.Count(); ++i) {
      if (same(list.At(i), path)) return i;
    }
    return -1;
  };
  std::mt19937 random(20240506);
  TargetFolderList list;
  for (int step = 0; step < 3000; ++step) {
    const unsigned action = random() % 20;
    if (action < 11) {
      const std::u16string& path = spellings[random() % spellings.size()];
      list.Append(path, ids.at(path));
    } else if (action < 19) {
      list.Delete(static_cast<int>(random() % (list.Count() + 2)) - 1);
    } else {
      list.Clear();
    }
    for (const auto& path : spellings) {
      ASSERT_EQ(list.Find(path, ids.at(path)), linear_find(list, path))
          << "step " << step << " " << platform::ToUtf8(path);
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

// A folder listed already, picked again by the same text or by another
// spelling of it (in another letter case on Windows; through ".." on POSIX,
// where letter case makes another name).
TEST_F(AddFolderTreeTest, FolderListedAlreadyChangesNothing) {
  tree_.MakeFolder("Store/sub");
  ASSERT_TRUE(AddFolderTree(list_, T("Store")));
  tree_.MakeFolder("Store/new");  // created since: not picked up
  list_.Delete(1);                // excluded since: stays excluded
#ifdef _WIN32
  const std::vector<std::u16string> again = {T("Store"), T("STORE"), T("store")};
#else
  const std::vector<std::u16string> again = {T("Store"), T("Store/sub/.."),
                                             T("Store") + platform::kPathDelimiter};
#endif
  for (const std::u16string& path : again) {
    EXPECT_FALSE(AddFolderTree(list_, path)) << platform::ToUtf8(path);
  }
  EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T("Store")});
  list_.Clear();
  ASSERT_TRUE(AddFolderTree(list_, T("Store")));
  EXPECT_EQ(list_.Count(), 3);
  EXPECT_GE(list_.Find(T("Store/new")), 1);
  EXPECT_GE(list_.Find(T("Store/sub")), 1);
}

// Names that differ only in letter case are one folder on Windows: a folder
// picked in another case than it is stored in is walked, its subfolders
// listed under the picked spelling. On POSIX that is no folder at all, and
// the stored spelling is another path.
TEST_F(AddFolderTreeTest, FolderPickedInAnotherLetterCase) {
  tree_.MakeFolder("Store/sub");
  ASSERT_TRUE(AddFolderTree(list_, T("STORE")));
#ifdef _WIN32
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{T("STORE"), T("STORE/sub")}));
  EXPECT_FALSE(AddFolderTree(list_, T("Store")));
#else
  EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T("STORE")});
  EXPECT_TRUE(AddFolderTree(list_, T("Store")));
  EXPECT_EQ(Entries(list_), (std::vector<std::u16string>{T("STORE"), T("Store"), T("Store/sub")}));
#endif
}

// On a case-sensitive file system "Docs" and "docs" are two folders, each
// listed with its whole subtree.
TEST_F(AddFolderTreeTest, FoldersWhoseNamesDifferInLetterCaseOnlyAreTwo) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows' names ignore letter case, so the fixture is one folder";
#endif
  tree_.MakeFolder("c/Docs/x");
  tree_.MakeFolder("c/docs/y");
  ASSERT_TRUE(AddFolderTree(list_, T("c")));
  std::vector<std::string> entries = EntriesUtf8(list_);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{P("c"), P("c/Docs"), P("c/Docs/x"), P("c/docs"),
                                               P("c/docs/y")}));
  EXPECT_FALSE(AddFolderTree(list_, T("c/docs")));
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
  std::vector<std::string> folders;                        // relative, each listed once
};

void PrintTo(const CycleRow& row, std::ostream* out) { *out << row.name; }

class AddFolderTreeCycleTest : public AddFolderTreeTest,
                               public ::testing::WithParamInterface<CycleRow> {};

// A link back up the tree, or to a folder listed already, is the same
// folder: not listed again and not walked again, so each folder of the tree
// is listed exactly once, under the first path the walk met it by.
TEST_P(AddFolderTreeCycleTest, EachFolderIsListedOnceWhateverLinksLeadToIt) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  tree_.MakeFolder("store/a/b");
  tree_.MakeFolder("store/c");
  tree_.MakeFolder("outside/deep");
  const std::string absolute = "ABSOLUTE:";
  for (const auto& [link, target] : GetParam().links) {
    const bool is_absolute = target.rfind(absolute, 0) == 0;
    tree_.MakeLink(is_absolute ? P(target.substr(absolute.size())) : target, link);
  }
  ASSERT_TRUE(AddFolderTree(list_, T("store")));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> listed, expected;
  for (int i = 0; i < list_.Count(); ++i) {
    const auto id = platform::GetFolderId(list_.At(i));
    ASSERT_TRUE(id.has_value()) << platform::ToUtf8(list_.At(i));
    EXPECT_EQ(list_.IdAt(i), id) << platform::ToUtf8(list_.At(i));
    listed.emplace_back(id->volume, id->file);
  }
  for (const auto& relative : GetParam().folders) {
    const auto id = platform::GetFolderId(T(relative));
    expected.emplace_back(id->volume, id->file);
  }
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected) << ::testing::PrintToString(EntriesUtf8(list_));
  EXPECT_EQ(list_.At(0), T("store"));
}

INSTANTIATE_TEST_SUITE_P(Rows, AddFolderTreeCycleTest,
                         ::testing::Values(CycleRow{"LinkToItsOwnFolder",
                                                    {{"store/a/self", "."}},
                                                    {"store", "store/a", "store/a/b", "store/c"}},
                                           CycleRow{"LinkToThePickedFolder",
                                                    {{"store/a/b/top", "../.."}},
                                                    {"store", "store/a", "store/a/b", "store/c"}},
                                           CycleRow{"LinkToParentByAbsolutePath",
                                                    {{"store/a/b/up", "ABSOLUTE:store/a"}},
                                                    {"store", "store/a", "store/a/b", "store/c"}},
                                           CycleRow{"LinkToASibling",
                                                    {{"store/a/to_c", "../c"}},
                                                    {"store", "store/a", "store/a/b", "store/c"}},
                                           // Whichever the walk meets first is listed and walked;
                                           // the other is the same folder.
                                           CycleRow{
                                               "TwoSiblingsLinkedToEachOther",
                                               {{"store/a/to_c", "../c"}, {"store/c/to_a", "../a"}},
                                               {"store", "store/a", "store/a/b", "store/c"}},
                                           CycleRow{"LinkOutsideThePickedTree",
                                                    {{"store/c/out", "ABSOLUTE:outside"},
                                                     {"store/a/out_again", "ABSOLUTE:outside"}},
                                                    {"store", "store/a", "store/a/b", "store/c",
                                                     "outside", "outside/deep"}}),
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

// ---------------------------------------------------------------------------
// Watching and stopping the walk

// Records every question; answers "stop" once the list holds `stop_at`
// entries (never when it is 0).
class RecordingObserver : public FolderWalkObserver {
 public:
  explicit RecordingObserver(int stop_at = 0) : stop_at_(stop_at) {}
  bool StopWalk(int listed) override {
    asked.push_back(listed);
    return stop_at_ > 0 && listed >= stop_at_;
  }
  std::vector<int> asked;

 private:
  int stop_at_;
};

class AddFolderTreeObserverTest : public AddFolderTreeTest {
 protected:
  // store/d0 .. store/d3, each with three subfolders: 17 folders.
  void MakeWideStore() {
    for (int top = 0; top < 4; ++top) {
      for (int below = 0; below < 3; ++below) {
        tree_.MakeFolder("store/d" + std::to_string(top) + "/e" + std::to_string(below));
      }
    }
  }
};

TEST_F(AddFolderTreeObserverTest, IsAskedBeforeEachFolderWithTheCountSoFar) {
  MakeWideStore();
  list_.Append(u"/nonexistent/listed before");
  RecordingObserver observer;
  ASSERT_TRUE(AddFolderTree(list_, T("store"), &observer));
  ASSERT_EQ(list_.Count(), 18);
  // Each folder is asked about as it is about to be read, just after its
  // own entry was appended: the counts run 2, 3, ... 18.
  std::vector<int> expected;
  for (int count = 2; count <= 18; ++count) expected.push_back(count);
  EXPECT_EQ(observer.asked, expected);
}

// Stopping ends the walk there and then: nothing more is read or listed,
// and what was listed is the beginning of the whole walk.
TEST_F(AddFolderTreeObserverTest, StopEndsTheWalkAtOnceKeepingWhatWasListed) {
  MakeWideStore();
  TargetFolderList whole;
  ASSERT_TRUE(AddFolderTree(whole, T("store")));
  ASSERT_EQ(whole.Count(), 17);
  for (const int stop_at : {1, 2, 6, 16}) {
    list_.Clear();
    RecordingObserver observer(stop_at);
    EXPECT_TRUE(AddFolderTree(list_, T("store"), &observer)) << stop_at;
    ASSERT_EQ(list_.Count(), stop_at);
    EXPECT_EQ(observer.asked.back(), stop_at);
    EXPECT_EQ(std::count_if(observer.asked.begin(), observer.asked.end(),
                            [stop_at](int listed) { return listed >= stop_at; }),
              1)
        << "asked again after the stop";
    const std::vector<std::u16string> entries = Entries(list_);
    const std::vector<std::u16string> all = Entries(whole);
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), all.begin())) << stop_at;
  }
}

// A folder of many entries is asked about while it is read, not only before.
TEST_F(AddFolderTreeObserverTest, IsAskedWhileALargeFolderIsRead) {
  for (int i = 0; i < 4200; ++i) tree_.WriteFile("store/f" + std::to_string(i));
  RecordingObserver observer;
  ASSERT_TRUE(AddFolderTree(list_, T("store"), &observer));
  EXPECT_EQ(list_.Count(), 1);
  EXPECT_GE(observer.asked.size(), 2u);

  list_.Clear();
  tree_.MakeFolder("store/zz_last");
  RecordingObserver stopping(1);  // stops at the first question
  ASSERT_TRUE(AddFolderTree(list_, T("store"), &stopping));
  EXPECT_EQ(stopping.asked, std::vector<int>{1});
  EXPECT_EQ(Entries(list_), std::vector<std::u16string>{T("store")});
}

}  // namespace
}  // namespace morwick
