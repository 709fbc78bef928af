// The folders an undo may act in, judged on a real temporary tree: a
// record's folder path is trusted neither for its text (".." and doubled
// delimiters, a look-alike prefix) nor for where its links lead.
#include "transform/undo_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dir_enum.h"
#include "platform/path.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"
#include "transform/name_scheme.h"
#include "transform/undo_plan.h"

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
        ScopeRow{"a name that only begins like the store", u"store2/", ScopeVerdict::kOutside, u""},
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

// What an undo may do with a log that anyone could have written, record by
// record: every move that is planned and lies in the named folder is the
// reverse of one record, inside one folder below the named one, between two
// names the scheme relates. Each row is one record; `moved` says whether it
// gives such a move.
struct HostileRow {
  const char* label;
  std::u16string old_path, new_path;  // under the tree's root, "/" for the delimiter
  bool moved;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.label; }

class UndoScopeHostileTest : public UndoScopeTest,
                             public ::testing::WithParamInterface<HostileRow> {};

TEST_P(UndoScopeHostileTest, OnlyTheReverseOfARecordInsideTheNamedFolderBetweenRelatedNames) {
  const HostileRow& row = GetParam();
  const std::u16string message = u"[" + At(row.old_path) + u"] >> [" + At(row.new_path) + u"]";
  const std::string bytes = std::string(88, '*') +
                            "\r\n[09:00:00 000] Application Log(Pid:42)(Ver )\r\n"
                            "[10:00:00 000]I:SUCC                :" +
                            platform::ToLogEncoding(message) + "\r\n";
  const UndoPlan plan = PlanUndo(std::vector<LogSource>{{u"log", bytes}});
  ASSERT_TRUE(plan.AllProcessingLogs());
  const UndoScope scope({tree_.Text("store")});
  int moves = 0;
  for (const PlannedFolder& folder : plan.folders) {
    const ScopedFolder scoped = scope.Judge(folder.path);
    if (scoped.verdict != ScopeVerdict::kInside) continue;
    EXPECT_TRUE(scoped.path.starts_with(At(u"store/"))) << platform::ToUtf8(scoped.path);
    for (std::size_t k = 0; k < folder.moves.size(); ++k) {
      const std::u16string from(folder.moves[k].from_name), to(folder.moves[k].to_name);
      ++moves;
      EXPECT_EQ(folder.path + from, At(row.new_path));
      EXPECT_EQ(folder.path + to, At(row.old_path));
      EXPECT_EQ(from.find_first_of(u"/\\"), std::u16string::npos);
      EXPECT_EQ(to.find_first_of(u"/\\"), std::u16string::npos);
      const bool related =
          (PassesForwardTest(to) && GfCorvaneServerChangeFileExt(to) == from) ||
          (PassesReverseTest(to) && GfReverseCorvaneServerChangeFileExt(to, nullptr) == from);
      EXPECT_TRUE(related) << platform::ToUtf8(to) << " -> " << platform::ToUtf8(from);
    }
  }
  EXPECT_EQ(moves, row.moved ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, UndoScopeHostileTest,
    ::testing::Values(
        HostileRow{"a transform in the store", u"store/a/r.docx", u"store/a/r^docxcv++", true},
        HostileRow{"a restore in the store", u"store/a/r^docxcv++", u"store/a/r.docx", true},
        HostileRow{"a move outside the store", u"outside/x/passwd.conf",
                   u"outside/x/passwd^confcv++", false},
        HostileRow{"dot-dot out of the store", u"store/../outside/x.conf",
                   u"store/../outside/x^confcv++", false},
        HostileRow{"a folder that only begins like the store", u"store2/x.conf",
                   u"store2/x^confcv++", false},
        HostileRow{"names the scheme does not relate", u"store/a/evil", u"store/a/r.docx", false},
        HostileRow{"between two folders", u"store/a/r.docx", u"store/a/b/r^docxcv++", false},
        HostileRow{"into a folder outside", u"store/a/r.docx", u"outside/x/r^docxcv++", false}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.label)) name += std::isalnum(c) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace morwick
