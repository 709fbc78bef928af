/*
 * Checks how the log folder is chosen, in two halves. ChooseLogFolder works only on the facts it
 * is handed, so a table of invented facts drives it through one parameterised test, and no row
 * depends on the machine's user, environment or disk. IsInstalledLayout asks the file system, so
 * its test first lays out small trees in a temporary folder and then probes them.
 */
#include "log/default_log_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick {
namespace {

// An absent folder becomes a marker that no chosen folder can equal, since those begin with "/";
// both sides then compare as plain strings and a failure prints readably.
std::string Utf8(const std::optional<std::u16string>& text) {
  return text ? platform::ToUtf8(*text) : "(beside the program)";
}

struct ChoiceCase {
  const char* name;
  // The three flags are filled by position in the table, so a swapped pair would still compile.
  bool root;
  bool writable;
  bool installed;
  std::optional<std::u16string> xdg_state_home;
  std::optional<std::u16string> home;
  std::u16string user_database_home;
  std::optional<std::u16string> expected;  // nothing: beside the program
};

// Every row's program lies in /opt/x/bin/; the facts vary one at a time.
const ChoiceCase kChoiceCases[] = {
    {"UserWhereTheProgramFolderIsWritableWritesBesideIt", false, true, true, u"/state",
     u"/home/ana", u"/home/ana", std::nullopt},
    {"UserOfABuildTreeWritesBesideIt", false, true, false, std::nullopt, u"/home/ana", u"/home/ana",
     std::nullopt},
    {"UserTakesAnAbsoluteXdgStateHome", false, false, true, u"/state", u"/home/ana", u"/home/db",
     u"/state/morwick/LogFiles/"},
    {"UserTakesAnXdgStateHomeEndingInASlash", false, false, true, u"/state/", u"/home/ana",
     u"/home/db", u"/state/morwick/LogFiles/"},
    {"UserWithoutXdgStateHomeTakesHomesLocalState", false, false, true, std::nullopt, u"/home/ana",
     u"/home/db", u"/home/ana/.local/state/morwick/LogFiles/"},
    {"UserIgnoresAnEmptyXdgStateHome", false, false, true, u"", u"/home/ana/", u"/home/db",
     u"/home/ana/.local/state/morwick/LogFiles/"},
    {"UserIgnoresARelativeXdgStateHome", false, false, true, u"state/../..", u"/home/ana",
     u"/home/db", u"/home/ana/.local/state/morwick/LogFiles/"},
    {"UserWithARelativeHomeTakesTheUserDatabasesHome", false, false, true, u"rel", u"home",
     u"/home/db", u"/home/db/.local/state/morwick/LogFiles/"},
    {"UserWithoutHomeTakesTheUserDatabasesHome", false, false, false, std::nullopt, std::nullopt,
     u"/home/db", u"/home/db/.local/state/morwick/LogFiles/"},
    {"UserWithNoHomeAtAllStaysBesideTheProgramAndIsRefusedThere", false, false, true, std::nullopt,
     std::nullopt, u"", std::nullopt},
    {"RootOfAnInstallWritesIntoVarLog", true, true, true, u"/state", u"/root", u"/root",
     u"/var/log/morwick/"},
    {"RootWhereTheProgramFolderCannotBeWrittenWritesIntoVarLog", true, false, false, u"/state",
     u"/root", u"/root", u"/var/log/morwick/"},
    {"RootIgnoresTheEnvironmentEvenWithNoOtherFolder", true, false, false, u"/home/ana/state",
     u"/home/ana", u"", u"/var/log/morwick/"},
    {"RootOfABuildTreeWritesBesideIt", true, true, false, u"/state", u"/root", u"/root",
     std::nullopt},
};

class ChooseLogFolderTest : public ::testing::TestWithParam<ChoiceCase> {};

// The fallbacks can be traced by hand: with u"rel" and u"home" neither variable starts with "/",
// so u"/home/db" is taken, gains "/" and ".local/state", then "/" and "morwick/LogFiles/".
TEST_P(ChooseLogFolderTest, PicksTheFolderTheRuleGives) {
  const ChoiceCase& row = GetParam();
  LogFolderFacts facts;
  // ChooseLogFolder does not read this field; the writable and installed flags carry what it needs
  // to know of the program's folder.
  facts.program_folder = u"/opt/x/bin/";
  facts.root = row.root;
  facts.program_folder_writable = row.writable;
  facts.installed = row.installed;
  facts.xdg_state_home = row.xdg_state_home;
  facts.home = row.home;
  facts.user_database_home = row.user_database_home;
  const LogFolderChoice choice = ChooseLogFolder(facts);
  EXPECT_EQ(Utf8(choice.folder), Utf8(row.expected));
  // Only a folder of its own, never the program's, is made private.
  EXPECT_EQ(choice.make_private, row.expected.has_value());
}

INSTANTIATE_TEST_SUITE_P(Rows, ChooseLogFolderTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                           // gtest wants names of letters, digits and underscores, unique within
                           // the instantiation, which binds the table's name column.
                           return std::string(info.param.name);
                         });

TEST(IsInstalledLayoutTest, TellsAnInstallsBinFolderFromOtherFolders) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows programs keep their logs beside them";
#else
  testing::TempFolder tree;
  tree.MakeFolder("usr/bin");
  tree.MakeFolder("usr/share/doc/morwick");
  tree.MakeFolder("build/bin");
  tree.MakeFolder("build/share/doc/other");
  tree.MakeFolder("tools");
  // Puts the documents where tools/../share/doc/morwick would find them, so that tools can fail by
  // its name alone.
  tree.MakeFolder("share/doc/morwick");
  EXPECT_TRUE(IsInstalledLayout(tree.Text("usr/bin/")));
  EXPECT_TRUE(IsInstalledLayout(tree.Text("usr/bin"))) << "without its trailing slash";
  EXPECT_FALSE(IsInstalledLayout(tree.Text("build/bin/"))) << "another program's documents";
  EXPECT_FALSE(IsInstalledLayout(tree.Text("tools/"))) << "not a bin folder";
  // The compared ending is "/bin/" with its leading slash. The last five characters here are
  // "sbin/", so the answer is false before the file system is asked, and sbin need not exist.
  EXPECT_FALSE(IsInstalledLayout(tree.Text("usr/sbin/")));
  tree.WriteFile("file-tree/share/doc/morwick");
  tree.MakeFolder("file-tree/bin");
  EXPECT_FALSE(IsInstalledLayout(tree.Text("file-tree/bin/"))) << "a file, not the folder";
#endif
}

}  // namespace
}  // namespace morwick
