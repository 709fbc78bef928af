// The folders an undo may act in, judged on a real temporary tree: a
// record's folder path is trusted neither for its text (".." and doubled
// delimiters, a look-alike prefix) nor for where its links lead.
#include "transform/undo_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dir_enum.h"
#include "platform/path.h"
#include "platform/testing/temp_folder.h"

namespace morwick {
namespace {

using testing::WithPlatformDelimiters;

class UndoScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeFolder("store/a/b");
    tree_.MakeFolder("store2");
    tree_.MakeFolder("outside/x");
  }
  // `relative` under the tree's root, with the platform's delimiters.
  std::u16string At(const std::u16string& relative) const {
    return tree_.Text() + WithPlatformDelimiters(u"/" + relative);
  }
  ScopedFolder Judge(const std::u16string& relative) const {
    return UndoScope({tree_.Text("store")}).Judge(At(relative));
  }

  morwick::testing::TempFolder tree_;
};

struct ScopeRow {
  const char* label;
  std::u16string recorded;  // under the tree's root, "/" for the delimiter
  ScopeVerdict verdict;
  std::u16string full;  // the path made full, for kInside
};

void PrintTo(const ScopeRow& row, std::ostream* out) { *out << row.label; }

class UndoScopeRowTest : public UndoScopeTest, public ::testing::WithParamInterface<ScopeRow> {};

TEST_P(UndoScopeRowTest, Judges) {
  const ScopeRow& row = GetParam();
  const ScopedFolder scoped = Judge(row.recorded);
  EXPECT_EQ(scoped.verdict, row.verdict);
  if (row.verdict == ScopeVerdict::kInside) {
    EXPECT_EQ(scoped.path, At(row.full));
    EXPECT_EQ(scoped.id, platform::GetFolderId(At(row.full)));
    EXPECT_TRUE(scoped.id.has_value());
  } else {
    EXPECT_TRUE(scoped.path.empty());
    EXPECT_FALSE(scoped.id.has_value());
    EXPECT_FALSE(ScopeVerdictText(row.verdict).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UndoScopeRowTest,
    ::testing::Values(
        ScopeRow{"the named folder", u"store/", ScopeVerdict::kInside, u"store/"},
        ScopeRow{"without its delimiter", u"store", ScopeVerdict::kInside, u"store/"},
        ScopeRow{"a folder below", u"store/a/b/", ScopeVerdict::kInside, u"store/a/b/"},
        ScopeRow{"dot-dot back inside", u"store/a/../a/b/", ScopeVerdict::kInside, u"store/a/b/"},
        ScopeRow{"doubled delimiters and a dot", u"store//a/./b/", ScopeVerdict::kInside,
                 u"store/a/b/"},
        ScopeRow{"dot-dot out of the store", u"store/../outside/x/", ScopeVerdict::kOutside, u""},
        ScopeRow{"dot-dot past the named folder's part", u"store/a/../../outside/",
                 ScopeVerdict::kOutside, u""},
        ScopeRow{"another folder", u"outside/x/", ScopeVerdict::kOutside, u""},
        ScopeRow{"a name that only begins like the store", u"store2/", ScopeVerdict::kOutside,
                 u""},
        ScopeRow{"the folder above", u"", ScopeVerdict::kOutside, u""},
        ScopeRow{"a folder that is not there", u"store/gone/", ScopeVerdict::kMissing, u""},
        ScopeRow{"a file, not a folder", u"store/a/file.txt/", ScopeVerdict::kMissing, u""}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.label)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST_F(UndoScopeTest, ARecordOfNoPathOrARelativeOneIsOutside) {
  const UndoScope scope({tree_.Text("store")});
  EXPECT_EQ(scope.Judge(u"").verdict, ScopeVerdict::kOutside);
  EXPECT_EQ(scope.Judge(WithPlatformDelimiters(u"a/b/")).verdict, ScopeVerdict::kOutside);
}

// Letter case: Windows ignores it, as the folder list does; on POSIX
// "STORE" is another folder.
TEST_F(UndoScopeTest, LetterCaseOfTheNamedFolder) {
  const ScopedFolder scoped = Judge(u"STORE/a/");
#ifdef _WIN32
  EXPECT_EQ(scoped.verdict, ScopeVerdict::kInside);
  EXPECT_EQ(scoped.id, platform::GetFolderId(At(u"store/a")));
#else
  EXPECT_EQ(scoped.verdict, ScopeVerdict::kOutside);
#endif
}

TEST_F(UndoScopeTest, AFolderBelowAnyOfSeveralNamedFolders) {
  const UndoScope scope({tree_.Text("outside"), tree_.Text("store/a")});
  EXPECT_EQ(scope.Judge(At(u"store/a/b/")).verdict, ScopeVerdict::kInside);
  EXPECT_EQ(scope.Judge(At(u"outside/x/")).verdict, ScopeVerdict::kInside);
  EXPECT_EQ(scope.Judge(At(u"store/")).verdict, ScopeVerdict::kOutside);
}

// A link below the named folder refuses every folder reached through it,
// wherever it leads (outside the store, or back into it); the named folder
// itself may be a link.
TEST_F(UndoScopeTest, ALinkBelowTheNamedFolderRefusesButTheNamedFolderMayBeOne) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the fixture makes no symbolic links on Windows "
                  "(MinGW's create_symlink is not implemented)";
#endif
  tree_.MakeLink("../outside", "store/out");
  tree_.MakeLink("a", "store/again");
  tree_.MakeLink("store", "named-link");
  EXPECT_EQ(Judge(u"store/out/").verdict, ScopeVerdict::kThroughLink);
  EXPECT_EQ(Judge(u"store/out/x/").verdict, ScopeVerdict::kThroughLink);
  EXPECT_EQ(Judge(u"store/again/b/").verdict, ScopeVerdict::kThroughLink);

  const UndoScope through_named({tree_.Text("named-link")});
  const ScopedFolder scoped = through_named.Judge(At(u"named-link/a/b/"));
  EXPECT_EQ(scoped.verdict, ScopeVerdict::kInside);
  EXPECT_EQ(scoped.id, platform::GetFolderId(At(u"store/a/b")));
  EXPECT_EQ(through_named.Judge(At(u"store/a/")).verdict, ScopeVerdict::kOutside);
}

}  // namespace
}  // namespace morwick
