#include "platform/folder_handle.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/dir_enum.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/testing/move_by_link.h"
#include "platform/testing/move_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"

namespace morwick::platform {

using testing_only::MoveFileNoReplace;

void PrintTo(MoveError error, std::ostream* out) { *out << ToUtf8(MoveErrorText(error)); }

namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class FolderHandleTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& relative = "") const { return folder_.Text(relative); }
  // Whether NamedAt can be asked here: the system names an open folder
  // (Linux, Windows) and the test's folder has its real path.
  bool FoldersAreNamed() const {
#if defined(__linux__)
    return fs::canonical(folder_.root()) == folder_.root();
#elif defined(_WIN32)
    return true;
#else
    return false;
#endif
  }
  TempFolder folder_;
};

// Makes `folder` the process's working folder for the object's lifetime.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code error;
    fs::current_path(previous_, error);
    if (error) ADD_FAILURE() << "could not return to " << previous_ << ": " << error.message();
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

#ifdef _WIN32
extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* lpModuleName);
__declspec(dllimport) void* __stdcall GetProcAddress(void* hModule, const char* lpProcName);
}

// Whether the tests run under Wine, whose ntdll alone exports its version.
bool UnderWine() {
  void* const ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// A second name `name` for the file `existing` (both relative to the folder).
void MakeHardLink(const TempFolder& folder, const std::string& existing, const std::string& name) {
  std::error_code error;
  fs::create_hard_link(folder.root() / testing::FromBytes(existing),
                       folder.root() / testing::FromBytes(name), error);
  if (error)
    ADD_FAILURE() << "could not link " << name << " to " << existing << ": " << error.message();
}

template <typename Name>
std::vector<Name> Sorted(std::vector<Name> names) {
  std::sort(names.begin(), names.end());
  return names;
}

using Bytes = std::vector<std::string>;
using Texts = std::vector<std::u16string>;

TEST_F(FolderHandleTest, MovesOneFileAfterAnotherAndKeepsTheirContent) {
  folder_.WriteFile("report.docx", "report");
  folder_.WriteFile("보고서.hwp", "korean");
  FolderHandle handle(At());
  ASSERT_TRUE(handle.is_open());
  ASSERT_EQ(handle.MoveNoReplace(u"report.docx", u"report^docxcv++"), MoveError::kNone);
  ASSERT_EQ(handle.MoveNoReplace(u"보고서.hwp", u"보고서^hwpcv++"), MoveError::kNone);
  EXPECT_EQ(Sorted(folder_.Names()), Sorted(Bytes{"report^docxcv++", "보고서^hwpcv++"}));
  EXPECT_EQ(folder_.ReadFile("report^docxcv++"), "report");
  EXPECT_EQ(folder_.ReadFile("보고서^hwpcv++"), "korean");
}

TEST_F(FolderHandleTest, OpensTheFolderWithOrWithoutTrailingDelimiter) {
  folder_.MakeFolder("sub");
  folder_.WriteFile("sub/a.txt", "a");
  FolderHandle with(At("sub") + kPathDelimiter);
  FolderHandle without(At("sub"));
  ASSERT_TRUE(with.is_open());
  ASSERT_TRUE(without.is_open());
  EXPECT_EQ(with.Id(), without.Id());
  EXPECT_EQ(with.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
}

// A name that is not UTF-8 on disk is listed as escapes and must reach the
// system as the very bytes it has.
TEST_F(FolderHandleTest, NameWithAByteThatIsNotUtf8IsListedMovesAndComesBack) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names are UTF-16, with no byte that is not UTF-8";
#endif
  const std::string original = "a\xFF.txt";
  folder_.WriteFile(original, "content");
  FolderHandle handle(At());
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  const std::u16string listed = FromNative(original);
  ASSERT_EQ(names, std::vector<std::u16string>{listed});
  ASSERT_EQ(handle.MoveNoReplace(listed, u"plain"), MoveError::kNone);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"plain"});
  ASSERT_EQ(handle.MoveNoReplace(u"plain", listed), MoveError::kNone);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{original});
  EXPECT_EQ(folder_.ReadFile(original), "content");
}

// Why a move did not happen, one row per reason the system can be made to
// give in a temporary folder. The file "a.txt" ("new") is always there; a
// failed move leaves every entry as it was.
struct ReasonRow {
  const char* name;
  void (*arrange)(const TempFolder&);
  std::u16string from;
  std::u16string to;
  MoveError expected;
  const char* posix_only = nullptr;      // why the row cannot hold on Windows
  const char* not_under_wine = nullptr;  // why it holds on Windows but not under Wine
};

void PrintTo(const ReasonRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleReasonTest : public FolderHandleTest,
                               public ::testing::WithParamInterface<ReasonRow> {};

TEST_P(FolderHandleReasonTest, FailedMoveSaysWhyAndChangesNothing) {
#ifdef _WIN32
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
  if (GetParam().not_under_wine != nullptr && UnderWine()) {
    GTEST_SKIP() << "POSIX only: under Wine " << GetParam().not_under_wine;
  }
#endif
  folder_.WriteFile("a.txt", "new");
  GetParam().arrange(folder_);
  const std::set<std::string> before = folder_.Snapshot("");
  FolderHandle handle(At());
  EXPECT_EQ(handle.MoveNoReplace(GetParam().from, GetParam().to), GetParam().expected);
  EXPECT_EQ(folder_.Snapshot(""), before);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
}

const char* const kNoLinks =
    "the fixture makes no symbolic links on Windows (MinGW's create_symlink is not implemented)";

std::u16string WithNul(std::u16string name) {
  name.push_back(u'\0');
  return name + u"x";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleReasonTest,
    ::testing::Values(
        ReasonRow{"TargetIsAFile", [](const TempFolder& f) { f.WriteFile("a^txtcv++", "old"); },
                  u"a.txt", u"a^txtcv++", MoveError::kTargetExists},
        ReasonRow{"TargetIsAFolder", [](const TempFolder& f) { f.MakeFolder("a^txtcv++"); },
                  u"a.txt", u"a^txtcv++", MoveError::kTargetExists},
        ReasonRow{"TargetIsADanglingLink",
                  [](const TempFolder& f) { f.MakeLink("nowhere", "a^txtcv++"); }, u"a.txt",
                  u"a^txtcv++", MoveError::kTargetExists, kNoLinks},
        // A user's own second name of the file, with no marker of a move
        // cut short: both names stay.
        ReasonRow{"TargetIsAHardLinkOfTheFile",
                  [](const TempFolder& f) { MakeHardLink(f, "a.txt", "a^txtcv++"); }, u"a.txt",
                  u"a^txtcv++", MoveError::kTargetExists, nullptr,
                  "MoveFileW onto another name of the same file succeeds and changes nothing, "
                  "as rename(2) does; NTFS refuses it as a name that exists"},
        ReasonRow{"SourceMissing", [](const TempFolder&) {}, u"absent.txt", u"absent^txtcv++",
                  MoveError::kSourceMissing},
        // Cut at the U+0000, each call would move "a.txt" to "b".
        ReasonRow{"NulInOldName", [](const TempFolder&) {}, WithNul(u"a.txt"), u"b",
                  MoveError::kInvalidName},
        ReasonRow{"NulInNewName", [](const TempFolder&) {}, u"a.txt", WithNul(u"b"),
                  MoveError::kInvalidName},
        // A path would move the file out of the folder, into "sub".
        ReasonRow{"DelimiterInNewName", [](const TempFolder& f) { f.MakeFolder("sub"); }, u"a.txt",
                  u"sub" + std::u16string(1, kPathDelimiter) + u"a.txt", MoveError::kInvalidName},
        // A path would move a file of "sub" into the folder.
        ReasonRow{"DelimiterInOldName",
                  [](const TempFolder& f) {
                    f.MakeFolder("sub");
                    f.WriteFile("sub/a.txt", "sub's");
                  },
                  u"sub" + std::u16string(1, kPathDelimiter) + u"a.txt", u"b.txt",
                  MoveError::kInvalidName},
        ReasonRow{"NewNameIsDotDot", [](const TempFolder&) {}, u"a.txt", u"..",
                  MoveError::kInvalidName},
        ReasonRow{"NewNameIsDot", [](const TempFolder&) {}, u"a.txt", u".",
                  MoveError::kInvalidName},
        ReasonRow{"EmptyNewName", [](const TempFolder&) {}, u"a.txt", u"", MoveError::kInvalidName},
        ReasonRow{"NewNameTooLong", [](const TempFolder&) {}, u"a.txt", std::u16string(300, u'n'),
                  MoveError::kNameTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// The result (0..99) of `act` run without root's rights: here, or when this
// process is root, in a child process that has given them up for nobody's.
// -1 (and a failure) when that could not be done.
template <typename Act>
int WithoutRootsRights(Act act) {
  if (geteuid() != 0) return act();
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "could not fork";
    return -1;
  }
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    _exit(act());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100) {
    ADD_FAILURE() << "the child without root's rights did not run to its end";
    return -1;
  }
  return WEXITSTATUS(status);
}
#endif

// A folder the process may list but not change: the move is denied, by the
// link fallback as by the rename.
class FolderHandleDeniedTest : public FolderHandleTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(FolderHandleDeniedTest, MoveInAFolderThatCannotBeChangedIsDenied) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows takes write access to a folder away by its ACL, which "
                  "Wine does not keep";
#else
  const bool by_link = GetParam();
  folder_.WriteFile("locked/a.txt", "a");
  ASSERT_EQ(chmod(folder_.Path("locked").c_str(), 0555), 0);
  const std::string folder = folder_.Path("locked");
  const int result = WithoutRootsRights([&folder, by_link] {
    if (!by_link) {
      return static_cast<int>(
          FolderHandle(FromNative(folder)).MoveNoReplace(u"a.txt", u"a^txtcv++"));
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const MoveError error = testing_only::MoveByLinkAt(fd, "a.txt", "a^txtcv++");
    close(fd);
    return static_cast<int>(error);
  });
  chmod(folder_.Path("locked").c_str(), 0755);
  EXPECT_EQ(result, static_cast<int>(MoveError::kDenied))
      << "got " << ::testing::PrintToString(static_cast<MoveError>(result));
  EXPECT_EQ(folder_.Names("locked"), std::vector<std::string>{"a.txt"});
#endif
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderHandleDeniedTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByLink" : "ByRename"; });

TEST_F(FolderHandleTest, MoveOfAFileAnotherProgramHoldsSaysItIsInUse) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX renames a file that another program holds open";
#endif
  folder_.WriteFile("a.txt", "a");
  FolderHandle handle(At());
  std::ifstream held(folder_.root() / "a.txt");  // shares reading and writing, not deleting
  ASSERT_TRUE(held.is_open());
  EXPECT_EQ(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kInUse);
  held.close();
  EXPECT_EQ(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
}

TEST(MoveErrorTextTest, EveryReasonHasItsOwnText) {
  const MoveError all[] = {MoveError::kNone,          MoveError::kTargetExists,
                           MoveError::kSourceMissing, MoveError::kInUse,
                           MoveError::kDenied,        MoveError::kFolderNotOpen,
                           MoveError::kInvalidName,   MoveError::kNameTooLong,
                           MoveError::kNoSpace,       MoveError::kOther};
  std::set<std::u16string_view> texts;
  for (const MoveError error : all) {
    EXPECT_FALSE(MoveErrorText(error).empty());
    texts.insert(MoveErrorText(error));
  }
  EXPECT_EQ(texts.size(), std::size(all));
  EXPECT_EQ(MoveErrorText(MoveError::kTargetExists), u"target exists");
}

// Names that differ only in letter case are one name on Windows and two on
// POSIX: the move onto another file's name in another case must fail there,
// and must rename here.
TEST_F(FolderHandleTest, MoveOntoAnotherFilesNameInAnotherLetterCase) {
  folder_.WriteFile("a.txt", "new");
  folder_.WriteFile("A^TXTcv++", "old");
  FolderHandle handle(At());
  const MoveError error = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
#ifdef _WIN32
  EXPECT_EQ(error, MoveError::kTargetExists);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "new");
  EXPECT_EQ(folder_.Names().size(), 2u);
#else
  EXPECT_EQ(error, MoveError::kNone);
  EXPECT_FALSE(folder_.Exists("a.txt"));
  EXPECT_EQ(folder_.ReadFile("a^txtcv++"), "new");
#endif
  EXPECT_EQ(folder_.ReadFile("A^TXTcv++"), "old");
}

// The listing follows the folder scan's rules: no hidden entry, no folder,
// no link to a folder; a link to a file and a dangling link are files.
TEST_F(FolderHandleTest, ListsTheFilesThatAreNeitherHiddenNorFolders) {
  folder_.WriteFile("plain.txt");
  folder_.WriteFile("보고서.hwp");
  folder_.WriteFile("noext");
  folder_.WriteFile(".profile");
  folder_.Hide(".profile");
  folder_.WriteFile(".dotted");  // hidden by its name on POSIX, by nothing on Windows
  folder_.MakeFolder("sub");
  folder_.WriteFile("sub/inner.txt");
  folder_.MakeFolder("shy folder");
  std::vector<std::u16string> expected{u"plain.txt", u"보고서.hwp", u"noext"};
#ifdef _WIN32
  folder_.WriteFile("secret.txt");  // hidden by the attribute alone
  folder_.Hide("secret.txt");
  expected.push_back(u".dotted");
#else
  folder_.MakeLink("sub", "sub link");
  folder_.MakeLink("plain.txt", "file link");
  folder_.MakeLink("nowhere", "dangling");
  expected.push_back(u"file link");
  expected.push_back(u"dangling");
#endif
  FolderHandle handle(At());
  // What an earlier folder left in the list is written over and cut off.
  std::vector<std::u16string> names(20, u"stale name of an earlier folder");
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(Sorted(names), Sorted(expected));
  // A second listing reads the folder from its start again.
  std::vector<std::u16string> again;
  ASSERT_EQ(handle.ListFiles(again), ListOutcome::kComplete);
  EXPECT_EQ(Sorted(again), Sorted(expected));
}

// The hidden entries the listing leaves out, each with the listing's own
// directory test; "." and ".." are none of them, and the files listed are
// the same as without.
TEST_F(FolderHandleTest, ListingAlsoGivesTheHiddenEntriesItLeftOut) {
  folder_.WriteFile("plain.txt");
  folder_.WriteFile(".profile");
  folder_.Hide(".profile");
  folder_.MakeFolder(".cache");
  folder_.WriteFile(".cache/inner.txt");
  folder_.Hide(".cache");
  folder_.MakeFolder("sub");
  using Entry = std::pair<std::u16string, bool>;
  std::vector<Entry> expected{{u".profile", false}, {u".cache", true}};
#ifndef _WIN32
  folder_.MakeLink("sub", ".sub link");
  folder_.MakeLink("plain.txt", ".file link");
  folder_.MakeLink("nowhere", ".dangling");
  expected.insert(expected.end(),
                  {{u".sub link", true}, {u".file link", false}, {u".dangling", false}});
#endif
  FolderHandle handle(At());
  std::vector<std::u16string> names;
  std::vector<HiddenEntry> hidden{HiddenEntry{u"stale", true}};
  ASSERT_EQ(handle.ListFiles(names, &hidden), ListOutcome::kComplete);
  EXPECT_EQ(names, std::vector<std::u16string>{u"plain.txt"});
  std::vector<Entry> got;
  for (const HiddenEntry& entry : hidden) got.emplace_back(entry.name, entry.directory);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

TEST_F(FolderHandleTest, ListingSeesTheMovesMadeThroughTheHandle) {
  folder_.WriteFile("a.txt");
  FolderHandle handle(At());
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(names, std::vector<std::u16string>{u"a.txt"});
  ASSERT_EQ(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(names, std::vector<std::u16string>{u"a^txtcv++"});
}

TEST_F(FolderHandleTest, EmptyFolderListsNothingAndIsComplete) {
  folder_.MakeFolder("empty");
  FolderHandle handle(At("empty"));
  std::vector<std::u16string> names{u"stale"};
  EXPECT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_TRUE(names.empty());
}

TEST_F(FolderHandleTest, IdIsTheFolderIdOfTheFolderItOpened) {
  folder_.MakeFolder("sub");
  folder_.MakeFolder("other");
  FolderHandle handle(At("sub"));
  ASSERT_TRUE(handle.Id().has_value());
  EXPECT_EQ(handle.Id(), GetFolderId(At("sub")));
  EXPECT_NE(handle.Id(), GetFolderId(At("other")));
  EXPECT_TRUE(handle.StillAt(At("sub")));
  EXPECT_TRUE(handle.StillAt(At("sub") + kPathDelimiter));
  EXPECT_FALSE(handle.StillAt(At("other")));
  EXPECT_FALSE(handle.StillAt(At("absent")));
  if (!FoldersAreNamed()) GTEST_SKIP() << "Linux and Windows only: NamedAt";
  EXPECT_TRUE(handle.NamedAt(At("sub")));
  EXPECT_TRUE(handle.NamedAt(At("sub") + kPathDelimiter));
  EXPECT_FALSE(handle.NamedAt(At("su")));
  EXPECT_FALSE(handle.NamedAt(At("sub/x")));
  EXPECT_FALSE(handle.NamedAt(At("other")));
  EXPECT_FALSE(handle.NamedAt(At("absent")));
}

// A handle asked many times about one path (as a run asks after each of a
// folder's moves) still sees every change on the way, however it keeps
// track of the path between two askings, and sees the path whole again
// once the change is undone. Moves in the folder itself change nothing.
struct WayChangeRow {
  const char* name;
  // Changes the way to "store/day/f", then undoes it.
  void (*change)(const TempFolder&);
  void (*undo)(const TempFolder&);
};
void PrintTo(const WayChangeRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleWayTest : public FolderHandleTest,
                            public ::testing::WithParamInterface<WayChangeRow> {};

TEST_P(FolderHandleWayTest, ManyAsksStillSeeAChangeOnTheWay) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows lets nobody rename a held folder or one above it";
#endif
  folder_.WriteFile("store/day/f/a.txt", "a");
  FolderHandle handle(At("store/day/f"));
  ASSERT_TRUE(handle.is_open());
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(handle.StillAt(At("store/day/f"))) << "ask " << i;
    const bool forth = i % 2 == 0;
    ASSERT_EQ(
        handle.MoveNoReplace(forth ? u"a.txt" : u"a^txtcv++", forth ? u"a^txtcv++" : u"a.txt"),
        MoveError::kNone);
  }
  GetParam().change(folder_);
  EXPECT_FALSE(handle.StillAt(At("store/day/f")));
  EXPECT_FALSE(handle.StillAt(At("store/day/f"))) << "asked again";
  GetParam().undo(folder_);
  EXPECT_TRUE(handle.StillAt(At("store/day/f")));
  EXPECT_TRUE(handle.StillAt(At("store/day/f")));
  // Asked many times again, it sees the next change as well.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(handle.StillAt(At("store/day/f"))) << "ask " << i;
  GetParam().change(folder_);
  EXPECT_FALSE(handle.StillAt(At("store/day/f")));
  GetParam().undo(folder_);
  EXPECT_TRUE(handle.StillAt(At("store/day/f")));
}

// However many askings came before the change (the handle may begin to
// keep track of the path at any of them, even at the first one after the
// change), none after it says the path still leads to the folder.
TEST_P(FolderHandleWayTest, AChangeAfterAnyNumberOfAsksIsSeenByEveryAskAfterIt) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows lets nobody rename a held folder or one above it";
#endif
  folder_.WriteFile("store/day/f/a.txt", "a");
  for (int asks = 0; asks <= 12; ++asks) {
    SCOPED_TRACE("asks before the change: " + std::to_string(asks));
    FolderHandle handle(At("store/day/f"));
    ASSERT_TRUE(handle.is_open());
    for (int i = 0; i < asks; ++i) ASSERT_TRUE(handle.StillAt(At("store/day/f")));
    GetParam().change(folder_);
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(handle.StillAt(At("store/day/f"))) << "ask " << i;
    GetParam().undo(folder_);
    EXPECT_TRUE(handle.StillAt(At("store/day/f")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleWayTest,
    ::testing::Values(WayChangeRow{"FolderRenamed",
                                   [](const TempFolder& f) {
                                     fs::rename(f.root() / "store/day/f", f.root() / "store/day/g");
                                   },
                                   [](const TempFolder& f) {
                                     fs::rename(f.root() / "store/day/g", f.root() / "store/day/f");
                                   }},
                      WayChangeRow{"FolderAboveRenamed",
                                   [](const TempFolder& f) {
                                     fs::rename(f.root() / "store/day", f.root() / "store/night");
                                   },
                                   [](const TempFolder& f) {
                                     fs::rename(f.root() / "store/night", f.root() / "store/day");
                                   }},
                      WayChangeRow{"FolderAboveSwappedForALinkElsewhere",
                                   [](const TempFolder& f) {
                                     fs::create_directories(f.root() / "elsewhere/f");
                                     fs::rename(f.root() / "store", f.root() / "store-old");
                                     fs::create_directories(f.root() / "store");
                                     fs::create_directory_symlink(f.root() / "elsewhere",
                                                                  f.root() / "store/day");
                                   },
                                   [](const TempFolder& f) {
                                     fs::remove_all(f.root() / "store");
                                     fs::rename(f.root() / "store-old", f.root() / "store");
                                   }},
                      WayChangeRow{
                          "AnotherFolderPutAtThePath",
                          [](const TempFolder& f) {
                            fs::rename(f.root() / "store/day/f", f.root() / "store/day/kept");
                            fs::create_directories(f.root() / "store/day/f");
                          },
                          [](const TempFolder& f) {
                            fs::remove(f.root() / "store/day/f");
                            fs::rename(f.root() / "store/day/kept", f.root() / "store/day/f");
                          }}),
    [](const ::testing::TestParamInfo<WayChangeRow>& info) {
      return std::string(info.param.name);
    });

// A link at the folder's path is followed: the handle holds the folder it
// leads to, as the folder list does.
TEST_F(FolderHandleTest, LinkAtThePathIsFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: " << kNoLinks;
#endif
  folder_.WriteFile("real/a.txt", "a");
  folder_.MakeLink("real", "link");
  FolderHandle handle(At("link"));
  ASSERT_TRUE(handle.is_open());
  EXPECT_EQ(handle.Id(), GetFolderId(At("real")));
  EXPECT_TRUE(handle.StillAt(At("link")));
  EXPECT_TRUE(handle.StillAt(At("real")));
  if (FoldersAreNamed()) {
    // By name, the folder is where it really is, never behind the link.
    EXPECT_FALSE(handle.NamedAt(At("link")));
    EXPECT_TRUE(handle.NamedAt(At("real")));
  }
  EXPECT_EQ(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("real"), std::vector<std::string>{"a^txtcv++"});
}

// A folder swapped for another after it was opened (renamed away, and a
// link or another folder put at its path): the handle lists and moves in
// the folder it opened, wherever that is now, and StillAt says it has gone.
struct SwapRow {
  const char* name;
  void (*replace)(const TempFolder&);  // puts something at "store/f"
};

void PrintTo(const SwapRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleSwapTest : public FolderHandleTest,
                             public ::testing::WithParamInterface<SwapRow> {};

TEST_P(FolderHandleSwapTest, HandleKeepsToTheFolderItOpened) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows lets nobody rename a held folder "
                  "(HeldFolderCannotBeRenamed)";
#endif
  folder_.WriteFile("store/f/report.docx", "original");
  folder_.WriteFile("store/f/only here.txt", "original");
  folder_.WriteFile("outside/report.docx", "outside");
  FolderHandle handle(At("store/f"));
  ASSERT_TRUE(handle.is_open());
  const std::optional<FolderId> opened = handle.Id();

  ASSERT_TRUE(MoveFileNoReplace(At("store/f"), At("store/moved")));
  GetParam().replace(folder_);
  ASSERT_TRUE(folder_.IsFolder("store/f"));

  EXPECT_FALSE(handle.StillAt(At("store/f")));
  EXPECT_TRUE(handle.StillAt(At("store/moved")));
  if (FoldersAreNamed()) {
    EXPECT_FALSE(handle.NamedAt(At("store/f")));
    EXPECT_TRUE(handle.NamedAt(At("store/moved")));
  }
  EXPECT_EQ(handle.Id(), opened);
  EXPECT_EQ(handle.Id(), GetFolderId(At("store/moved")));
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(Sorted(names), Sorted(Texts{u"only here.txt", u"report.docx"}));
  ASSERT_EQ(handle.MoveNoReplace(u"report.docx", u"report^docxcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.ReadFile("store/moved/report^docxcv++"), "original");
  EXPECT_EQ(folder_.ReadFile("store/f/report.docx"),
            GetParam().name == std::string("ALink") ? "outside" : "impostor");
  EXPECT_EQ(folder_.ReadFile("outside/report.docx"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderHandleSwapTest,
                         ::testing::Values(SwapRow{"ALink",
                                                   [](const TempFolder& f) {
                                                     f.MakeLink("../outside", "store/f");
                                                   }},
                                           SwapRow{"AnotherFolder",
                                                   [](const TempFolder& f) {
                                                     f.WriteFile("store/f/report.docx", "impostor");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderHandleTest, HeldFolderCannotBeRenamed) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX renames a folder that is held open (see the swap rows)";
#endif
  folder_.WriteFile("held/a.txt", "a");
  {
    FolderHandle handle(At("held"));
    ASSERT_TRUE(handle.is_open());
    EXPECT_FALSE(MoveFileNoReplace(At("held"), At("renamed")));
    EXPECT_TRUE(folder_.IsFolder("held"));
    EXPECT_FALSE(folder_.Exists("renamed"));
    EXPECT_TRUE(handle.StillAt(At("held")));
    // The files in it still move.
    EXPECT_EQ(handle.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  }
  // Once the handle has gone, so has the hold.
  EXPECT_TRUE(MoveFileNoReplace(At("held"), At("renamed")));
  EXPECT_EQ(folder_.Names("renamed"), std::vector<std::string>{"a^txtcv++"});
}

// Two names of one file have one identity; two files with the same content
// have two. A link is an entry of its own, not the file it leads to.
TEST_F(FolderHandleTest, EntryIdTellsAHardLinkPairFromTwoFiles) {
  folder_.WriteFile("a.txt", "same");
  MakeHardLink(folder_, "a.txt", "a^txtcv++");
  folder_.WriteFile("b.txt", "same");
  folder_.MakeFolder("sub");
  FolderHandle handle(At());
  const std::optional<FolderId> a = handle.EntryId(u"a.txt");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(handle.EntryId(u"a^txtcv++"), a);
  EXPECT_NE(handle.EntryId(u"b.txt"), a);
  ASSERT_TRUE(handle.EntryId(u"b.txt").has_value());
  EXPECT_EQ(handle.EntryId(u"sub"), GetFolderId(At("sub")));
  EXPECT_FALSE(handle.EntryId(u"absent").has_value());
  EXPECT_FALSE(handle.EntryId(WithNul(u"a.txt")).has_value());
#ifndef _WIN32
  folder_.MakeLink("a.txt", "link");
  ASSERT_TRUE(handle.EntryId(u"link").has_value());
  EXPECT_NE(handle.EntryId(u"link"), a);
#endif
}

// Moves stay inside the folder the handle was opened on, whatever the
// process's working folder is.
TEST_F(FolderHandleTest, NamesAreTakenInTheHandlesFolderNotTheWorkingFolder) {
  folder_.MakeFolder("work");
  folder_.MakeFolder("target");
  folder_.WriteFile("work/a.txt", "in work");
  folder_.WriteFile("target/a.txt", "in target");
  MoveError error = MoveError::kOther;
  {
    const WorkingFolder work(folder_.root() / "work");
    FolderHandle handle(At("target"));
    error = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
  }
  EXPECT_EQ(error, MoveError::kNone);
  EXPECT_EQ(folder_.Names("work"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(folder_.ReadFile("target/a^txtcv++"), "in target");
}

struct UnopenableRow {
  const char* name;
  std::u16string (*path)(const TempFolder&);
  // Windows gives the empty path, with the delimiter a folder path gets, as
  // "\": the root of the working folder's drive, which opens; the moves
  // still touch nothing in the working folder.
  bool opens_on_windows = false;
};

void PrintTo(const UnopenableRow& row, std::ostream* out) { *out << row.name; }

class FolderHandleUnopenableTest : public FolderHandleTest,
                                   public ::testing::WithParamInterface<UnopenableRow> {};

// A folder that cannot be opened lists nothing, has no identity and fails
// every move, touching nothing, also a file of the same name in the working
// folder.
TEST_P(FolderHandleUnopenableTest, ListsNothingAndEveryMoveFails) {
  folder_.WriteFile("file", "not a folder");
  folder_.WriteFile("a.txt", "a");
  bool open = false;
  MoveError error = MoveError::kNone;
  ListOutcome listing = ListOutcome::kComplete;
  std::vector<std::u16string> names{u"stale"};
  bool has_id = true;
  bool has_entry_id = true;
  {
    const WorkingFolder work(folder_.root());
    FolderHandle handle(GetParam().path(folder_));
    open = handle.is_open();
    error = handle.MoveNoReplace(u"a.txt", u"a^txtcv++");
    listing = handle.ListFiles(names);
    has_id = handle.Id().has_value();
    has_entry_id = handle.EntryId(u"a.txt").has_value();
  }
#ifdef _WIN32
  if (GetParam().opens_on_windows) {
    EXPECT_TRUE(open);
    EXPECT_NE(error, MoveError::kNone);
    EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
    return;
  }
#endif
  EXPECT_FALSE(open);
  EXPECT_EQ(error, MoveError::kFolderNotOpen);
  EXPECT_EQ(listing, ListOutcome::kFailed);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(has_id);
  EXPECT_FALSE(has_entry_id);
  EXPECT_EQ(folder_.ReadFile("a.txt"), "a");
  EXPECT_FALSE(folder_.Exists("a^txtcv++"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderHandleUnopenableTest,
    ::testing::Values(
        UnopenableRow{"Missing", [](const TempFolder& f) { return f.Text("absent"); }},
        UnopenableRow{"AFile", [](const TempFolder& f) { return f.Text("file"); }},
        UnopenableRow{
            "PathHoldingNul",
            [](const TempFolder& f) { return f.Text() + std::u16string(1, u'\0') + u"x"; }},
        UnopenableRow{"Empty", [](const TempFolder&) { return std::u16string(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderHandleTest, FolderThatCannotBeReadDoesNotOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows takes read access to a folder away by its ACL, which "
                  "Wine does not keep";
#else
  folder_.WriteFile("closed/a.txt", "a");
  ASSERT_EQ(chmod(folder_.Path("closed").c_str(), 0311), 0);
  const std::u16string folder = At("closed");
  const int seen = WithoutRootsRights([&folder] {
    FolderHandle handle(folder);
    std::vector<std::u16string> names{u"stale"};
    const bool failed = handle.ListFiles(names) == ListOutcome::kFailed;
    return (handle.is_open() ? 1 : 0) | (failed ? 2 : 0) | (names.empty() ? 4 : 0);
  });
  chmod(folder_.Path("closed").c_str(), 0755);
  EXPECT_EQ(seen, 2 | 4) << "1: opened, 2: the listing failed, 4: it listed nothing";
#endif
}

// ---------------------------------------------------------------------------
// The link-and-unlink fallback (POSIX), for file systems that refuse
// RENAME_NOREPLACE, forced through platform/testing/move_by_link.h.

#ifndef _WIN32

// An open descriptor of a folder, closed with the object.
class FolderFd {
 public:
  explicit FolderFd(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) ADD_FAILURE() << "could not open " << path;
  }
  ~FolderFd() {
    if (fd_ >= 0) close(fd_);
  }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

#endif

// The hidden entries of `relative`: the fallback's markers.
std::vector<std::string> Markers(const TempFolder& folder, const std::string& relative) {
  std::vector<std::string> markers;
  for (const std::string& name : folder.Names(relative)) {
    if (!name.empty() && name.front() == '.') markers.push_back(name);
  }
  return markers;
}

class MoveByLinkTest : public FolderHandleTest {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the link-and-unlink fallback of the POSIX move";
#endif
    folder_.MakeFolder("sub");
  }
  MoveError ByLink(const char* from, const char* to) const {
#ifdef _WIN32
    (void)from;
    (void)to;
    return MoveError::kOther;
#else
    const FolderFd fd(folder_.Path("sub"));
    return testing_only::MoveByLinkAt(fd.get(), from, to);
#endif
  }
  MoveError LinkOnly(const char* from, const char* to) const {
#ifdef _WIN32
    (void)from;
    (void)to;
    return MoveError::kOther;
#else
    const FolderFd fd(folder_.Path("sub"));
    return testing_only::LinkWithoutUnlinkAt(fd.get(), from, to);
#endif
  }
  // The move through the folder handle, which renames on this file system
  // and meets the fallback's leftovers only as names.
  MoveError ByHandle(const std::u16string& from, const std::u16string& to) const {
    return FolderHandle(At("sub")).MoveNoReplace(from, to);
  }
};

TEST_F(MoveByLinkTest, RenamesAndLeavesNoMarker) {
  folder_.WriteFile("sub/a.txt", "a");
  ASSERT_EQ(ByLink("a.txt", "a^txtcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
  EXPECT_EQ(folder_.ReadFile("sub/a^txtcv++"), "a");
}

TEST_F(MoveByLinkTest, NeverReplacesAndLeavesNoMarker) {
  folder_.WriteFile("sub/a.txt", "new");
  folder_.WriteFile("sub/a^txtcv++", "old");
  EXPECT_EQ(ByLink("a.txt", "a^txtcv++"), MoveError::kTargetExists);
  EXPECT_EQ(Sorted(folder_.Names("sub")), Sorted(Bytes{"a.txt", "a^txtcv++"}));
  EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "new");
  EXPECT_EQ(folder_.ReadFile("sub/a^txtcv++"), "old");
}

TEST_F(MoveByLinkTest, MissingFileCreatesNothing) {
  EXPECT_EQ(ByLink("absent", "b"), MoveError::kSourceMissing);
  EXPECT_TRUE(folder_.Names("sub").empty());
}

TEST_F(MoveByLinkTest, FolderIsNotMoved) {
  folder_.MakeFolder("sub/inner");
  EXPECT_NE(ByLink("inner", "renamed"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"inner"});
}

// The first half leaves what a kill between the link and the unlink
// leaves: one file under both names, and one hidden marker, which a listing
// through the handle passes over.
TEST_F(MoveByLinkTest, FirstHalfLeavesBothNamesAndAHiddenMarker) {
  folder_.WriteFile("sub/a.txt", "content");
  ASSERT_EQ(LinkOnly("a.txt", "a^txtcv++"), MoveError::kNone);
  FolderHandle handle(At("sub"));
  EXPECT_EQ(handle.EntryId(u"a.txt"), handle.EntryId(u"a^txtcv++"));
  EXPECT_EQ(Markers(folder_, "sub").size(), 1u);
  EXPECT_EQ(folder_.Names("sub").size(), 3u);
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(Sorted(names), Sorted(Texts{u"a.txt", u"a^txtcv++"}));
}

// A later move between the two names, in either direction, through the
// rename or the fallback, finishes the move: the file keeps the later
// move's new name alone, and the marker goes.
struct FinishRow {
  const char* name;
  bool reverse;  // the later move goes back (a restore after a cut-short transform)
  bool by_link;
};

void PrintTo(const FinishRow& row, std::ostream* out) { *out << row.name; }

class MoveByLinkFinishTest : public MoveByLinkTest,
                             public ::testing::WithParamInterface<FinishRow> {};

TEST_P(MoveByLinkFinishTest, LaterMoveBetweenTheTwoNamesFinishesIt) {
  folder_.WriteFile("sub/a.txt", "content");
  ASSERT_EQ(LinkOnly("a.txt", "a^txtcv++"), MoveError::kNone);
  const char* const from = GetParam().reverse ? "a^txtcv++" : "a.txt";
  const char* const to = GetParam().reverse ? "a.txt" : "a^txtcv++";
  const MoveError error =
      GetParam().by_link ? ByLink(from, to) : ByHandle(FromNative(from), FromNative(to));
  EXPECT_EQ(error, MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{to});
  EXPECT_EQ(folder_.ReadFile(std::string("sub/") + to), "content");
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveByLinkFinishTest,
                         ::testing::Values(FinishRow{"SameWayByRename", false, false},
                                           FinishRow{"BackByRename", true, false},
                                           FinishRow{"SameWayByLink", false, true},
                                           FinishRow{"BackByLink", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fallback's markers, as two other folders' first halves leave them:
// the marker of the pair "a.txt"/"a^txtcv++", and the record of another
// pair, "c.txt"/"c^txtcv++".
struct MarkerSamples {
  std::string name_of_a;
  std::string record_of_c;
};

MarkerSamples SampleMarkers(const TempFolder& folder) {
  MarkerSamples samples;
#ifndef _WIN32
  folder.WriteFile("sample-a/a.txt", "a");
  folder.WriteFile("sample-c/c.txt", "c");
  {
    const FolderFd a(folder.Path("sample-a"));
    const FolderFd c(folder.Path("sample-c"));
    EXPECT_EQ(testing_only::LinkWithoutUnlinkAt(a.get(), "a.txt", "a^txtcv++"), MoveError::kNone);
    EXPECT_EQ(testing_only::LinkWithoutUnlinkAt(c.get(), "c.txt", "c^txtcv++"), MoveError::kNone);
  }
  const std::vector<std::string> a = Markers(folder, "sample-a");
  const std::vector<std::string> c = Markers(folder, "sample-c");
  if (a.size() == 1 && c.size() == 1) {
    samples.name_of_a = a.front();
    samples.record_of_c = folder.ReadFile("sample-c/" + c.front());
  } else {
    ADD_FAILURE() << "the first half left " << a.size() << " and " << c.size() << " markers";
  }
#else
  (void)folder;
#endif
  return samples;
}

// A user's own pair of hard links loses no name, whatever marker lies
// beside it, if that marker is not the one of a move cut short between
// these very names on this very file.
struct UserPairRow {
  const char* name;
  // Leaves "sub/a.txt" and "sub/a^txtcv++" as two names of one file.
  void (*arrange)(const TempFolder&, const MarkerSamples&);
  bool foreign_marker = false;  // the marker beside them holds another pair's record
};

struct UserPairCase {
  UserPairRow row;
  bool by_link;
};

void PrintTo(const UserPairCase& param, std::ostream* out) {
  *out << param.row.name << (param.by_link ? " by link" : " by rename");
}

class MoveByLinkUserPairTest : public MoveByLinkTest,
                               public ::testing::WithParamInterface<UserPairCase> {};

TEST_P(MoveByLinkUserPairTest, UsersHardLinkPairLosesNoName) {
  const MarkerSamples samples = SampleMarkers(folder_);
  GetParam().row.arrange(folder_, samples);
  const std::vector<std::string> markers_before = Markers(folder_, "sub");
  for (const bool reverse : {false, true}) {
    const char* const from = reverse ? "a^txtcv++" : "a.txt";
    const char* const to = reverse ? "a.txt" : "a^txtcv++";
    const MoveError error =
        GetParam().by_link ? ByLink(from, to) : ByHandle(FromNative(from), FromNative(to));
    EXPECT_EQ(error, MoveError::kTargetExists) << (reverse ? "back" : "same way");
    EXPECT_TRUE(folder_.Exists("sub/a.txt"));
    EXPECT_TRUE(folder_.Exists("sub/a^txtcv++"));
    EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "mine");
  }
  // A marker of another pair is that pair's to remove.
  if (GetParam().row.foreign_marker) {
    EXPECT_EQ(Markers(folder_, "sub"), markers_before);
    EXPECT_EQ(folder_.ReadFile("sub/" + samples.name_of_a), samples.record_of_c);
  }
}

const UserPairRow kUserPairs[] = {
    {"NoMarker",
     [](const TempFolder& f, const MarkerSamples&) {
       f.WriteFile("sub/a.txt", "mine");
       MakeHardLink(f, "sub/a.txt", "sub/a^txtcv++");
     }},
    // The pair's marker holds the record of another pair: a collision of
    // the names' hash.
    {"MarkerOfAnotherPair",
     [](const TempFolder& f, const MarkerSamples& samples) {
       f.WriteFile("sub/a.txt", "mine");
       MakeHardLink(f, "sub/a.txt", "sub/a^txtcv++");
       f.WriteFile("sub/" + samples.name_of_a, samples.record_of_c);
     },
     true},
    // A move of another "a.txt" was cut short, both names went, and the user
    // then made the pair of a file of theirs. The old file is kept alive
    // elsewhere so that its inode number is not given to the new one.
    {"MarkerOfAnotherFile",
     [](const TempFolder& f, const MarkerSamples&) {
#ifndef _WIN32
       f.WriteFile("sub/a.txt", "theirs");
       {
         const FolderFd fd(f.Path("sub"));
         EXPECT_EQ(testing_only::LinkWithoutUnlinkAt(fd.get(), "a.txt", "a^txtcv++"),
                   MoveError::kNone);
       }
       MakeHardLink(f, "sub/a.txt", "kept alive");
       std::filesystem::remove(f.root() / "sub" / "a.txt");
       std::filesystem::remove(f.root() / "sub" / "a^txtcv++");
       f.WriteFile("sub/a.txt", "mine");
       MakeHardLink(f, "sub/a.txt", "sub/a^txtcv++");
#else
       (void)f;
#endif
     }},
};

std::vector<UserPairCase> UserPairCases() {
  std::vector<UserPairCase> cases;
  for (const UserPairRow& row : kUserPairs) {
    cases.push_back({row, false});
    cases.push_back({row, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveByLinkUserPairTest, ::testing::ValuesIn(UserPairCases()),
                         [](const auto& info) {
                           return std::string(info.param.row.name) +
                                  (info.param.by_link ? "ByLink" : "ByRename");
                         });

// A marker left by a move killed before its link (whole, or cut short while
// it was written) blocks no later move of the pair and confuses none; the
// fallback takes it over and removes it.
struct LeftMarkerRow {
  const char* name;
  bool torn;
  bool by_link;
};

void PrintTo(const LeftMarkerRow& row, std::ostream* out) { *out << row.name; }

class MoveByLinkLeftMarkerTest : public MoveByLinkTest,
                                 public ::testing::WithParamInterface<LeftMarkerRow> {};

TEST_P(MoveByLinkLeftMarkerTest, MarkerWithoutALinkBlocksNothing) {
  folder_.WriteFile("sub/a.txt", "content");
  ASSERT_EQ(LinkOnly("a.txt", "a^txtcv++"), MoveError::kNone);
  std::filesystem::remove(folder_.root() / "sub" / "a^txtcv++");  // as if never linked
  const std::vector<std::string> markers = Markers(folder_, "sub");
  ASSERT_EQ(markers.size(), 1u);
  if (GetParam().torn) {
    const std::string record = folder_.ReadFile("sub/" + markers.front());
    folder_.WriteFile("sub/" + markers.front(), record.substr(0, record.size() / 2));
  }
  const auto move = [this](const char* from, const char* to) {
    return GetParam().by_link ? ByLink(from, to) : ByHandle(FromNative(from), FromNative(to));
  };
  ASSERT_EQ(move("a.txt", "a^txtcv++"), MoveError::kNone);
  ASSERT_EQ(move("a^txtcv++", "a.txt"), MoveError::kNone);
  EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "content");
  FolderHandle handle(At("sub"));
  std::vector<std::u16string> names;
  ASSERT_EQ(handle.ListFiles(names), ListOutcome::kComplete);
  EXPECT_EQ(names, std::vector<std::u16string>{u"a.txt"});
  // The rename never looks at markers; the fallback clears the one it met.
  EXPECT_EQ(Markers(folder_, "sub").size(), GetParam().by_link ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveByLinkLeftMarkerTest,
                         ::testing::Values(LeftMarkerRow{"WholeByRename", false, false},
                                           LeftMarkerRow{"WholeByLink", false, true},
                                           LeftMarkerRow{"TornByRename", true, false},
                                           LeftMarkerRow{"TornByLink", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names of the longest length a file system takes: the marker's name stays
// short, its record names both in full, and the move is finished.
TEST_F(MoveByLinkTest, LongestNamesGetAShortMarker) {
  const std::string from = std::string(251, 'x') + ".txt";
  const std::string to = std::string(251, 'x') + "^txt";
  ASSERT_EQ(from.size(), 255u);
  folder_.WriteFile("sub/" + from, "long");
  ASSERT_EQ(LinkOnly(from.c_str(), to.c_str()), MoveError::kNone);
  const std::vector<std::string> markers = Markers(folder_, "sub");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_LE(markers.front().size(), 64u);
  const std::string record = folder_.ReadFile("sub/" + markers.front());
  EXPECT_NE(record.find(from + '\0'), std::string::npos);
  EXPECT_NE(record.find(to + '\0'), std::string::npos);
  EXPECT_EQ(ByHandle(FromNative(from), FromNative(to)), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{to});
}

// While another process holds the pair's marker (it is between its link and
// its unlink), nobody else acts on the pair.
TEST_F(MoveByLinkTest, PairWhoseMarkerIsHeldIsLeftAlone) {
#ifndef _WIN32
  folder_.WriteFile("sub/a.txt", "content");
  ASSERT_EQ(LinkOnly("a.txt", "a^txtcv++"), MoveError::kNone);
  const std::vector<std::string> markers = Markers(folder_, "sub");
  ASSERT_EQ(markers.size(), 1u);
  const int held = open(folder_.Path("sub/" + markers.front()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(ByHandle(u"a.txt", u"a^txtcv++"), MoveError::kInUse);
  EXPECT_EQ(ByLink("a^txtcv++", "a.txt"), MoveError::kInUse);
  EXPECT_EQ(folder_.Names("sub").size(), 3u);
  close(held);
  EXPECT_EQ(ByHandle(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
#endif
}

// ---- leftovers of a killed fallback move ---------------------------------

// The marker's name and record as the fallback writes them, made here by
// hand: ".morwick-move-" and the FNV-1a hash of the two names (the lesser
// first, a NUL between) in 16 hex digits; the header, the inode, each name
// with a NUL after it.
std::string MarkerNameOf(const std::string& a, const std::string& b) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : std::min(a, b) + std::string(1, '\0') + std::max(a, b)) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return ".morwick-move-" + std::string(hex);
}

std::string MarkerRecord(const std::string& from, const std::string& to, std::uint64_t inode) {
  return "morwick move by link\n" + std::to_string(inode) + "\n" + from + '\0' + to + '\0';
}

const std::string kMarkerOfA = MarkerNameOf("a.txt", "a^txtcv++");

// Windows moves with MoveFileW, without a fallback: nothing there is ever a
// marker of one, whatever its name and content.
TEST_F(FolderHandleTest, OnlyPosixHasLeftoverMovesToSettle) {
  folder_.WriteFile("sub/a.txt", "content");
  folder_.WriteFile("sub/a^txtcv++", "content");
  folder_.WriteFile("sub/" + kMarkerOfA, MarkerRecord("a.txt", "a^txtcv++", 1));
  const int removed = FolderHandle(At("sub")).SettleLeftoverMoves();
#ifdef _WIN32
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(folder_.Names("sub").size(), 3u);
#else
  // Not the file's inode: the marker is stale, and goes alone.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(Sorted(folder_.Names("sub")), Sorted(std::vector<std::string>{"a.txt", "a^txtcv++"}));
#endif
}

#ifndef _WIN32

std::uint64_t InodeOf(const TempFolder& folder, const std::string& relative) {
  struct stat info;
  if (lstat(folder.Path(relative).c_str(), &info) != 0) ADD_FAILURE() << "no " << relative;
  return static_cast<std::uint64_t>(info.st_ino);
}

// Writes into sub/ the marker of the move `from` -> `to` of the file
// `file` (relative to the tree).
void WriteMarker(const TempFolder& f, const std::string& from, const std::string& to,
                 const std::string& file) {
  f.WriteFile("sub/" + MarkerNameOf(from, to), MarkerRecord(from, to, InodeOf(f, file)));
}

// What every entry of sub/ is: its type, and for a file its inode and
// content, for a link its target.
std::map<std::string, std::string> EntriesOfSub(const TempFolder& f) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : f.Names("sub")) {
    const std::string path = f.Path("sub/" + name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      entries[name] = "gone while read";
    } else if (S_ISREG(info.st_mode)) {
      entries[name] = "file " + std::to_string(info.st_ino) + " " + f.ReadFile("sub/" + name);
    } else if (S_ISLNK(info.st_mode)) {
      entries[name] = "link " + fs::read_symlink(path).string();
    } else {
      entries[name] = S_ISDIR(info.st_mode) ? "folder" : "other";
    }
  }
  return entries;
}

// The hand-made marker is the one the fallback's first half leaves.
TEST_F(MoveByLinkTest, TheHandMadeMarkerIsTheFallbacksOwn) {
  folder_.WriteFile("sub/a.txt", "content");
  ASSERT_EQ(LinkOnly("a.txt", "a^txtcv++"), MoveError::kNone);
  ASSERT_EQ(Markers(folder_, "sub"), std::vector<std::string>{kMarkerOfA});
  EXPECT_EQ(folder_.ReadFile("sub/" + kMarkerOfA),
            MarkerRecord("a.txt", "a^txtcv++", InodeOf(folder_, "sub/a.txt")));
}

// Each state a kill can leave the fallback's marker in, and what only looks
// like a marker. A marker of ours goes where its move was complete or never
// made; one cut short between its link and its unlink stays, with both
// names, for the pair's next move to finish (and its run to record); every
// other entry stays as it was, the same file with the same content.
struct LeftoverRow {
  const char* name;
  void (*arrange)(const TempFolder&);  // makes sub/ (and the rest of the tree)
  std::vector<std::string> gone;       // the entries of sub/ that go
};

void PrintTo(const LeftoverRow& row, std::ostream* out) { *out << row.name; }

// "a.txt" and "a^txtcv++", two names of one file.
void MakePair(const TempFolder& f, const std::string& first, const std::string& second) {
  f.WriteFile("sub/" + first, "content");
  MakeHardLink(f, "sub/" + first, "sub/" + second);
}

const LeftoverRow kLeftovers[] = {
    {"KilledBeforeTheLink",
     [](const TempFolder& f) {
       f.WriteFile("sub/a.txt", "content");
       WriteMarker(f, "a.txt", "a^txtcv++", "sub/a.txt");
     },
     {kMarkerOfA}},
    {"KilledBetweenTheLinkAndTheUnlink",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       WriteMarker(f, "a.txt", "a^txtcv++", "sub/a.txt");
     },
     {}},  // left to the pair's next move, which records it
    {"RestoreKilledBetweenTheLinkAndTheUnlink",
     [](const TempFolder& f) {
       MakePair(f, "a^txtcv++", "a.txt");
       WriteMarker(f, "a^txtcv++", "a.txt", "sub/a.txt");
     },
     {}},
    {"KilledBeforeTheMarkerWent",
     [](const TempFolder& f) {
       f.WriteFile("sub/a^txtcv++", "content");
       WriteMarker(f, "a.txt", "a^txtcv++", "sub/a^txtcv++");
     },
     {kMarkerOfA}},
    {"NeitherNameLeft",
     [](const TempFolder& f) {
       f.WriteFile("kept/x", "elsewhere");
       WriteMarker(f, "a.txt", "a^txtcv++", "kept/x");
     },
     {kMarkerOfA}},
    // The user's own pair of another file since (the old file kept alive
    // elsewhere, so that its inode is not given to the new one).
    {"BothNamesOfAnotherFileNow",
     [](const TempFolder& f) {
       f.WriteFile("kept/x", "elsewhere");
       MakePair(f, "a.txt", "a^txtcv++");
       WriteMarker(f, "a.txt", "a^txtcv++", "kept/x");
     },
     {kMarkerOfA}},
    {"TwoFilesAtTheTwoNames",
     [](const TempFolder& f) {
       f.WriteFile("sub/a.txt", "content");
       f.WriteFile("sub/a^txtcv++", "another");
       WriteMarker(f, "a.txt", "a^txtcv++", "sub/a.txt");
     },
     {kMarkerOfA}},
    // Not ours, beside a pair a finish would cut.
    {"RecordCutShortWhileWritten",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       const std::string record = MarkerRecord("a.txt", "a^txtcv++", InodeOf(f, "sub/a.txt"));
       f.WriteFile("sub/" + kMarkerOfA, record.substr(0, record.size() - 4));
     },
     {}},
    {"RecordOfAnotherPairThanItsName",
     [](const TempFolder& f) {
       MakePair(f, "c.txt", "c^txtcv++");
       f.WriteFile("sub/" + kMarkerOfA,
                   MarkerRecord("c.txt", "c^txtcv++", InodeOf(f, "sub/c.txt")));
     },
     {}},
    {"RecordOfNamesInAnotherFolder",
     [](const TempFolder& f) {
       f.WriteFile("sub/inner/a.txt", "content");
       MakeHardLink(f, "sub/inner/a.txt", "sub/inner/a^txtcv++");
       WriteMarker(f, "inner/a.txt", "inner/a^txtcv++", "sub/inner/a.txt");
     },
     {}},
    {"LinkToARecord",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       f.WriteFile("kept/record", MarkerRecord("a.txt", "a^txtcv++", InodeOf(f, "sub/a.txt")));
       fs::create_symlink(f.root() / "kept" / "record", f.root() / "sub" / kMarkerOfA);
     },
     {}},
    {"RecordWithASecondName",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       WriteMarker(f, "a.txt", "a^txtcv++", "sub/a.txt");
       MakeHardLink(f, "sub/" + kMarkerOfA, "kept-record");
     },
     {}},
    {"Folder",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       f.MakeFolder("sub/" + kMarkerOfA);
     },
     {}},
    {"Fifo",
     [](const TempFolder& f) {
       MakePair(f, "a.txt", "a^txtcv++");
       if (mkfifo(f.Path("sub/" + kMarkerOfA).c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
     },
     {}},
};

class LeftoverMarkerTest : public MoveByLinkTest,
                           public ::testing::WithParamInterface<LeftoverRow> {};

TEST_P(LeftoverMarkerTest, OnlyOurMarkerGoesAndOnlyAfterItsMoveIsSettled) {
  GetParam().arrange(folder_);
  std::map<std::string, std::string> expected = EntriesOfSub(folder_);
  for (const std::string& name : GetParam().gone) {
    ASSERT_EQ(expected.erase(name), 1u) << name << " was not made";
  }
  const int markers_gone =
      static_cast<int>(std::count(GetParam().gone.begin(), GetParam().gone.end(), kMarkerOfA));
  EXPECT_EQ(FolderHandle(At("sub")).SettleLeftoverMoves(), markers_gone);
  EXPECT_EQ(EntriesOfSub(folder_), expected);
  EXPECT_EQ(FolderHandle(At("sub")).SettleLeftoverMoves(), 0) << "nothing left to settle";
}

// As a run does it: the folder listed, then settled from the markers that
// listing met; its files are still the folder's.
TEST_P(LeftoverMarkerTest, SettlingAfterAListingSettlesTheSameAndKeepsItsFilesTrue) {
  GetParam().arrange(folder_);
  std::map<std::string, std::string> expected = EntriesOfSub(folder_);
  for (const std::string& name : GetParam().gone) expected.erase(name);
  const int markers_gone =
      static_cast<int>(std::count(GetParam().gone.begin(), GetParam().gone.end(), kMarkerOfA));
  FolderHandle folder(At("sub"));
  std::vector<std::u16string> listed;
  ASSERT_EQ(folder.ListFiles(listed), ListOutcome::kComplete);
  EXPECT_EQ(folder.SettleLeftoverMoves(), markers_gone);
  EXPECT_EQ(EntriesOfSub(folder_), expected);
  std::vector<std::u16string> after;
  ASSERT_EQ(FolderHandle(At("sub")).ListFiles(after), ListOutcome::kComplete);
  std::sort(listed.begin(), listed.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(listed, after);
}

INSTANTIATE_TEST_SUITE_P(Rows, LeftoverMarkerTest, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

// A marker a live mover holds is its own: left alone, and settled once the
// mover is gone.
TEST_F(MoveByLinkTest, LeftoverMarkerHeldByALiveMoverIsLeftAlone) {
  folder_.WriteFile("sub/a^txtcv++", "content");
  WriteMarker(folder_, "a.txt", "a^txtcv++", "sub/a^txtcv++");
  const int held = open(folder_.Path("sub/" + kMarkerOfA).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(FolderHandle(At("sub")).SettleLeftoverMoves(), 0);
  EXPECT_EQ(folder_.Names("sub").size(), 2u);
  close(held);
  EXPECT_EQ(FolderHandle(At("sub")).SettleLeftoverMoves(), 1);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
}

// A move cut short between its link and its unlink keeps its marker until
// the pair is moved again: that move finishes it, and the marker goes.
TEST_F(MoveByLinkTest, AMoveCutShortIsFinishedByThePairsNextMoveNotBySettling) {
  MakePair(folder_, "a.txt", "a^txtcv++");
  WriteMarker(folder_, "a.txt", "a^txtcv++", "sub/a.txt");
  FolderHandle folder(At("sub"));
  EXPECT_EQ(folder.SettleLeftoverMoves(), 0);
  EXPECT_EQ(folder_.Names("sub").size(), 3u);
  EXPECT_EQ(folder.MoveNoReplace(u"a.txt", u"a^txtcv++"), MoveError::kNone);
  EXPECT_EQ(folder_.Names("sub"), std::vector<std::string>{"a^txtcv++"});
}

// A marker another user made could have been made by anyone: its record is
// not followed. (Only root can give a file another owner.)
TEST_F(MoveByLinkTest, LeftoverMarkerOfAnotherUserIsLeftAlone) {
  MakePair(folder_, "a.txt", "a^txtcv++");
  WriteMarker(folder_, "a.txt", "a^txtcv++", "sub/a.txt");
  if (chown(folder_.Path("sub/" + kMarkerOfA).c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "needs root: giving the marker another owner";
  }
  const std::map<std::string, std::string> before = EntriesOfSub(folder_);
  EXPECT_EQ(FolderHandle(At("sub")).SettleLeftoverMoves(), 0);
  EXPECT_EQ(EntriesOfSub(folder_), before);
}

#endif  // _WIN32

}  // namespace
}  // namespace morwick::platform
