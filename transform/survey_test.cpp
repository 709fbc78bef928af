// The survey in-process: the kind of each name, the counting over folders
// read from a table instead of the disk, and the moves each run would fail,
// predicted from what the folders show.
#include "transform/survey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/path.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"
#include "transform/folder_list.h"

namespace morwick {

// Stands in morwick itself, not in the unnamed namespace below: googletest finds PrintTo by
// argument-dependent lookup, which searches the enum's own namespace and does not follow into an
// unnamed one. Moved down there, a failed comparison would print a bare number instead of the
// kind's name.
void PrintTo(SurveyKind kind, std::ostream* os) { *os << SurveyKindName(kind); }

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---- the kind of a name ------------------------------------------------------

struct KindRow {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores, as googletest requires.
  const char* label;
  std::u16string name;
  SurveyKind kind;
};
// KindRow lives in the unnamed namespace, so its printer does too. Without it googletest would
// fall back to dumping the struct's bytes.
void PrintTo(const KindRow& row, std::ostream* os) { *os << row.label; }

class ClassifyTest : public ::testing::TestWithParam<KindRow> {};

TEST_P(ClassifyTest, NameFallsInItsKind) {
  EXPECT_EQ(ClassifyFileName(GetParam().name), GetParam().kind);
}

// Short names for the five kinds a plain file can have, the only ones ClassifyFileName may return.
// The hidden, unreadable and failing kinds are always written out in full below.
constexpr SurveyKind kTransform = SurveyKind::kTransform;
constexpr SurveyKind kLossy = SurveyKind::kLossy;
constexpr SurveyKind kTransformed = SurveyKind::kTransformed;
constexpr SurveyKind kForeign = SurveyKind::kForeign;
constexpr SurveyKind kUntouched = SurveyKind::kUntouched;

// Expected kinds follow from applying both mappings in turn. abc^cv++ restores to "abc.", which
// transforms to abc^cv++ again, so it is transformed. a^cv++b restores to a.b, whose transform is
// a^bcv++, so it is foreign. a^cv++cv++ restores to a.cv++, which ends with the marker and is left
// alone by a transform, so it is foreign as well. a.b is shorter than the four-character marker,
// and the empty name must classify too, without reading past its end.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifyTest,
    ::testing::Values(
        // A transform renames them and a restore gives the name back.
        KindRow{"Plain", u"report.docx", kTransform},
        KindRow{"SeveralDots", u"a.tar.gz", kTransform},
        KindRow{"Korean", u"보고서.hwp", kTransform},
        KindRow{"AstralCharacter", u"사진\U0001F600.jpg", kTransform},
        KindRow{"OnlyAnExtension", u".htaccess", kTransform},
        KindRow{"EndsWithADot", u"abc.", kTransform},
        KindRow{"CaretInTheStem", u"a^b.txt", kTransform},
        KindRow{"MarkerInTheStem", u"cv++.txt", kTransform},
        KindRow{"ShorterThanTheMarker", u"a.b", kTransform},
        KindRow{"UpperCaseMarker", u"photo.CV++", kTransform},
        // A transform renames them; a restore gives another name.
        KindRow{"CaretInTheExtension", u"a.b^c", kLossy},
        KindRow{"MarkerInsideTheExtension", u"x.cv++y", kLossy},
        KindRow{"CaretRightAfterTheDot", u"a.^b", kLossy},
        // The server's form: a restore maps them back exactly.
        KindRow{"Transformed", u"report^docxcv++", kTransformed},
        KindRow{"TransformedWithADotInTheStem", u"a.tar^gzcv++", kTransformed},
        KindRow{"TransformedKorean", u"보고서^hwpcv++", kTransformed},
        KindRow{"TransformedOnlyAnExtension", u"^txtcv++", kTransformed},
        KindRow{"TransformedEmptyExtension", u"abc^cv++", kTransformed},
        KindRow{"TransformedCaretInTheStem", u"a^b^txtcv++", kTransformed},
        KindRow{"TransformedUpperCaseMarker", u"photo^CV++cv++", kTransformed},
        // A restore renames them, though no transform made them.
        KindRow{"BothButNeverTransformed", u"note^cv++.txt", kForeign},
        KindRow{"MarkerNotAtTheEnd", u"a^cv++b", kForeign},
        KindRow{"CaretLast", u"memocv++^", kForeign},
        KindRow{"PlainExtensionAfterTheMarker", u"report^docxcv++.bak", kForeign},
        KindRow{"MarkerOnlyBeforeTheLastCaret", u"xcv++^doc", kForeign},
        KindRow{"MarkerTwiceAfterTheCaret", u"x^cv++ycv++", kForeign},
        KindRow{"RestoredNameHasNoExtension", u"a^b:ccv++", kForeign},
        KindRow{"RestoredNameEndsWithTheMarker", u"a^cv++cv++", kForeign},
        // Neither run renames them.
        KindRow{"NoExtension", u"README", kUntouched},
        KindRow{"EndsWithTheMarker", u"photo.cv++", kUntouched},
        KindRow{"ExtensionEndsWithTheMarker", u"x.jpgcv++", kUntouched},
        KindRow{"ShortWithoutADot", u"ab", kUntouched},
        KindRow{"DelimiterAfterTheDot", u"a.b\\c", kUntouched},
        KindRow{"UpperCaseMarkerOnly", u"photo^DOCCV++", kUntouched},
        KindRow{"CaretWithoutMarker", u"a^b", kUntouched},
        KindRow{"MarkerAlone", u"cv++", kUntouched}, KindRow{"Empty", u"", kUntouched}),
    [](const ::testing::TestParamInfo<KindRow>& info) { return std::string(info.param.label); });

// Walks the enumerators by number, 0 to kSurveyKindCount - 1, so it also pins their order: the
// report's tallies are indexed by the same numbers. A new kind needs the enumerator, the count and
// both lists of names here changed together; with the count left behind, the loop would not reach
// a kind added at the end.
TEST(SurveyKindNameTest, EveryKindHasItsOwnNameAndComesBackFromIt) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kSurveyKindCount; ++i) {
    const auto kind = static_cast<SurveyKind>(i);
    names.emplace_back(SurveyKindName(kind));
    EXPECT_EQ(SurveyKindNamed(SurveyKindName(kind)), kind);
  }
  EXPECT_THAT(names, ElementsAre("transform", "lossy", "transformed", "foreign", "untouched",
                                 "hidden-files", "hidden-folders", "unreadable", "transform-fails",
                                 "restore-fails"));
  EXPECT_EQ(SurveyKindNames(),
            "transform, lossy, transformed, foreign, untouched, hidden-files, hidden-folders, "
            "unreadable, transform-fails, restore-fails");
  // The lookup takes exact names only: a capital, a name's first half, a trailing space and the
  // empty text each give nothing rather than the nearest kind.
  for (const char* other : {"", "Transform", "hidden", "transform ", "all"}) {
    EXPECT_EQ(SurveyKindNamed(other), std::nullopt) << other;
  }
}

// ---- counting over folders ---------------------------------------------------

const std::u16string kDelimiter(1, platform::kPathDelimiter);

// The full path of `name` in the folder `folder` (no trailing delimiter).
std::u16string In(const std::u16string& folder, const std::u16string& name) {
  return folder + kDelimiter + name;
}

// How a folder of the table reads.
enum class ReadTrouble { kNone, kNotOpened, kNotTheListed, kCutShort };
// What one folder of the table shows when opened. The constructor has a default for every part and
// is not explicit, so the rows below can write a listing as a bare brace list and leave off what
// they don't need: trouble, files, hidden entries, writable, held files, in that order.
struct FolderListing {
  FolderListing(ReadTrouble trouble = ReadTrouble::kNone, std::vector<std::u16string> files = {},
                std::vector<platform::HiddenEntry> hidden = {}, bool writable = true,
                std::set<std::u16string> held = {})
      : trouble(trouble),
        files(std::move(files)),
        hidden(std::move(hidden)),
        writable(writable),
        held(std::move(held)) {}

  ReadTrouble trouble;
  // The order counts: moves are predicted in it, and a file's position here is also its identity
  // in EntryId.
  std::vector<std::u16string> files;          // its plain files, in listing order
  std::vector<platform::HiddenEntry> hidden;  // its hidden entries
  // False makes every move out of this folder fail as denied, in both directions.
  bool writable;
  std::set<std::u16string> held;  // files another program holds
};

// Folders read from a table instead of the disk; a folder not in it cannot
// be opened. Records which folders were opened, with the path given. A
// folder's identity is the one its position in the list gets below, unless
// it reads as not the one listed.
class TableDisk final : public platform::FileSystem {
 public:
  // Filled before a survey and left alone while it runs: the folders handed out keep references
  // into this map and read it without the lock.
  std::map<std::u16string, FolderListing> folders;  // by path with trailing delimiter
  std::map<std::u16string, std::uint64_t> ids;      // the same, as listed
  // Every path asked for, in the order asked, including those that then fail to open.
  std::vector<std::u16string> read;

  // Safe from several threads at once, as a side-by-side survey opens
  // folders; the folders it gives only read the table.
  std::unique_ptr<platform::RunFolder> OpenFolder(const std::u16string& path) override {
    // Held over the whole call because `read` grows with every open; two workers pushing at once
    // would be a data race.
    const std::lock_guard<std::mutex> hold(lock_);
    // Recorded before the lookup, so a folder that cannot be opened still counts as asked for. The
    // side-by-side test relies on this when it expects 30 entries although some of its folders
    // never open.
    read.push_back(path);
    const auto found = folders.find(path);
    if (found == folders.end() || found->second.trouble == ReadTrouble::kNotOpened) {
      return nullptr;
    }
    const auto id = ids.find(path);
    // The folder refers to the table's listing instead of copying it. References to a std::map's
    // values stay good when other entries are added, but the listing must not be removed or
    // replaced while the folder is open.
    return std::make_unique<Folder>(found->second, id != ids.end() ? id->second : 0);
  }
  // No identity by path: surveys over this disk tell folders by number, the default of
  // SurveyHooks::folder_identity.
  std::optional<platform::FolderId> FolderIdOf(const std::u16string&) override {
    return std::nullopt;
  }

 private:
  class Folder final : public platform::RunFolder {
   public:
    Folder(const FolderListing& listing, std::uint64_t id) : listing_(listing), id_(id) {}
    platform::FolderId Id() const override {
      // The 1 matches the first part of the ids the fixtures append to their lists. Adding 1000
      // gives a number no listed folder has, since the lists here number their folders from 0 to
      // 29 at most, so the folder opens but reads as another one.
      return {1, listing_.trouble == ReadTrouble::kNotTheListed ? id_ + 1000 : id_};
    }
    // Hands out the files even when the listing then fails. That is what lets a survey count the
    // files of a folder cut short and mark it partly read.
    platform::ListOutcome ListFiles(std::vector<std::u16string>& names) override {
      names = listing_.files;
      return listing_.trouble == ReadTrouble::kCutShort ? platform::ListOutcome::kFailed
                                                        : platform::ListOutcome::kComplete;
    }
    platform::ListOutcome ListEntries(
        std::vector<std::u16string>& names, std::vector<platform::HiddenEntry>& hidden,
        std::optional<std::vector<std::u16string>>& folders) override {
      hidden = listing_.hidden;
      folders.reset();  // the table's entries are asked one by one (HasEntry)
      return ListFiles(names);
    }
    // The survey must never get here. Failing the test from inside the disk catches a stray move
    // in every test that uses the table, not only in the one named for it.
    platform::MoveError MoveNoReplace(std::u16string_view, std::u16string_view) override {
      ADD_FAILURE() << "a survey moved a file";
      return platform::MoveError::kOther;
    }
    void SettleLeftoverMoves() override { ADD_FAILURE() << "a survey settled a folder"; }
    // Any identity means the name is taken, nothing means it is free. Each file gets its own
    // number, its position in the listing, under a first part of 2 that keeps files apart from
    // folders, which have 1. In {x^txtcv++, x^cv++txt} the second file is {2, 1}, while x.txt
    // gives nothing. The match is by exact case and looks only at the plain files, so a hidden
    // entry reads as absent.
    std::optional<platform::FolderId> EntryId(std::u16string_view name) override {
      const auto& files = listing_.files;
      const auto at = std::find(files.begin(), files.end(), name);
      if (at == files.end()) return std::nullopt;
      return platform::FolderId{2, static_cast<std::uint64_t>(at - files.begin())};
    }
    bool StillAtItsPath() const override { return true; }
    bool NamedAtItsPath() const override { return true; }
    bool Writable() const override { return listing_.writable; }
    bool HeldByAnother(std::u16string_view name) override {
      return listing_.held.count(std::u16string(name)) != 0;
    }

   private:
    // Borrowed from the table, so the TableDisk must outlive every folder it has opened.
    const FolderListing& listing_;
    const std::uint64_t id_;
  };

  // Guards `read`, the one member that changes during a survey.
  std::mutex lock_;
};

// Three folders in a fixed list order, A, A/B and C, with B inside A so that a subfolder is seen
// to be a listed folder of its own. A test supplies only the contents.
class SurveyFoldersTest : public ::testing::Test {
 protected:
  SurveyFoldersTest() : a_(u"A"), b_(u"A" + kDelimiter + u"B"), c_(u"C") {
    for (const std::u16string* folder : {&a_, &b_, &c_}) {
      // Must come before the Append: Count() is then the position the folder is about to take, and
      // the same number goes into its FolderId on the next line. A gets 0, B 1 and C 2. Taken
      // afterwards, every number would be one too high and all three folders would read as not the
      // ones listed.
      table_.ids[*folder + kDelimiter] = static_cast<std::uint64_t>(list_.Count());
      list_.Append(*folder, platform::FolderId{1, static_cast<std::uint64_t>(list_.Count())});
    }
  }
  // Adds the trailing delimiter under which the disk looks folders up. A folder never given is
  // missing from the table and so cannot be opened, which some tests use on purpose; giving one
  // twice replaces its listing.
  void Give(const std::u16string& folder, FolderListing listing) {
    table_.folders[folder + kDelimiter] = std::move(listing);
  }

  std::u16string a_, b_, c_;
  TargetFolderList list_;
  TableDisk table_;
};

TEST_F(SurveyFoldersTest, CountsEachKindAndKeepsTheFirstPathsInTheOrderFound) {
  Give(a_, FolderListing{ReadTrouble::kNone,
                         {u"1.txt", u"README", u"2.txt", u"a.b^c", u"done^txtcv++", u"3.txt",
                          u"note^cv++.txt", u"a^cv++b"},
                         {{u".profile", false}, {u".cache", true}}});
  Give(b_, FolderListing{ReadTrouble::kNone, {u"4.txt", u"5.txt", u"6.txt"}, {}});
  Give(c_, FolderListing{ReadTrouble::kNone, {u"7.txt"}, {{u".git", true}}});
  int told = 0;
  SurveyHooks hooks;
  // Every folder here reads whole, so the count of folders read must equal the number of calls at
  // each call. That shows the report handed over already includes the folder just done.
  hooks.folder_done = [&](const SurveyReport& so_far) {
    ++told;
    EXPECT_EQ(so_far.folders_read, told);
  };
  const SurveyReport report = SurveyFolders(list_, table_, hooks);

  EXPECT_THAT(table_.read, ElementsAre(a_ + kDelimiter, b_ + kDelimiter, c_ + kDelimiter));
  EXPECT_EQ(told, 3);
  EXPECT_EQ(report.folders, 3);
  EXPECT_EQ(report.folders_read, 3);
  EXPECT_TRUE(report.unreadable.empty());
  EXPECT_FALSE(report.stopped);
  // Three from A, three from B and one from C. note^cv++.txt is not among them although a
  // transform would rename it: it passes the reverse test, which is asked first, and so counts as
  // foreign.
  EXPECT_EQ(report[kTransform].count, 7);
  // The five kept paths run across folders: three of A's, then two of B's. 6.txt and 7.txt are
  // counted but not kept.
  EXPECT_THAT(report[kTransform].first,
              ElementsAre(In(a_, u"1.txt"), In(a_, u"2.txt"), In(a_, u"3.txt"), In(b_, u"4.txt"),
                          In(b_, u"5.txt")));
  EXPECT_EQ(report[kLossy].count, 1);
  EXPECT_THAT(report[kLossy].first, ElementsAre(In(a_, u"a.b^c")));
  EXPECT_EQ(report[kTransformed].count, 1);
  EXPECT_EQ(report[kForeign].count, 2);
  EXPECT_THAT(report[kForeign].first, ElementsAre(In(a_, u"note^cv++.txt"), In(a_, u"a^cv++b")));
  // note^cv++.txt has an extension; a^cv++b has none.
  EXPECT_EQ(report.foreign_forward, 1);
  EXPECT_EQ(report[kUntouched].count, 1);
  EXPECT_EQ(report[SurveyKind::kHiddenFile].count, 1);
  EXPECT_THAT(report[SurveyKind::kHiddenFile].first, ElementsAre(In(a_, u".profile")));
  EXPECT_EQ(report[SurveyKind::kHiddenFolder].count, 2);
  EXPECT_THAT(report[SurveyKind::kHiddenFolder].first,
              ElementsAre(In(a_, u".cache"), In(c_, u".git")));
  // 7 transform, 1 lossy, 1 transformed, 2 foreign and 1 untouched make 12, the 8 + 3 + 1 plain
  // files given. The three hidden entries stay out of this sum.
  EXPECT_EQ(report.Files(), 12);
}

// A folder that cannot be opened or is not the one listed counts nothing; a
// listing cut short counts what it read, as a run handles those files.
TEST_F(SurveyFoldersTest, FoldersThatCannotBeReadAreNamedWithTheirReason) {
  // A is deliberately not given, so it fails to open. The three folders then cover the three ways
  // a folder ends up unreadable, in list order.
  Give(b_, FolderListing{ReadTrouble::kCutShort, {u"x.txt"}, {{u".h", false}}});
  Give(c_, FolderListing{ReadTrouble::kNotTheListed, {}, {}});
  const SurveyReport report = SurveyFolders(list_, table_, SurveyHooks{});

  EXPECT_EQ(report.folders, 3);
  // Zero although B gave a file: a folder whose listing was cut short does not count as read.
  EXPECT_EQ(report.folders_read, 0);
  ASSERT_EQ(report.unreadable.size(), 3u);
  EXPECT_EQ(report.unreadable[0].path, a_);
  EXPECT_EQ(report.unreadable[0].trouble, FolderTrouble::kNotRead);
  EXPECT_FALSE(report.unreadable[0].partly_read);
  EXPECT_EQ(report.unreadable[1].path, b_);
  EXPECT_EQ(report.unreadable[1].trouble, FolderTrouble::kNotRead);
  EXPECT_TRUE(report.unreadable[1].partly_read);
  EXPECT_EQ(report.unreadable[2].path, c_);
  EXPECT_EQ(report.unreadable[2].trouble, FolderTrouble::kNotTheListed);
  EXPECT_FALSE(report.unreadable[2].partly_read);
  EXPECT_EQ(report[SurveyKind::kUnreadable].count, 3);
  EXPECT_THAT(report[SurveyKind::kUnreadable].first, ElementsAre(a_, b_, c_));
  EXPECT_EQ(report[kTransform].count, 1);
  // The hidden entry seen before B's listing failed counts as well, not only its plain file.
  EXPECT_EQ(report[SurveyKind::kHiddenFile].count, 1);
}

// --list: every path of the one kind, more than the first few, as found.
TEST_F(SurveyFoldersTest, TheListedKindGoesOutWholeAndNoOtherKind) {
  FolderListing many{ReadTrouble::kNone, {}, {}};
  std::vector<std::u16string> expected;
  // Each transformed name is followed by a plain one, so a survey that let another kind through
  // would show it between the expected paths. Twelve is well over the five a tally keeps, which
  // tells `listed` apart from the report's `first`.
  for (int i = 0; i < 12; ++i) {
    const std::u16string number = platform::FromUtf8(std::to_string(i));
    const std::u16string name = platform::FromUtf8("f").append(number).append(u"^txtcv++");
    many.files.push_back(name);
    many.files.push_back(platform::FromUtf8("plain").append(number).append(u".txt"));
    expected.push_back(In(a_, name));
  }
  Give(a_, many);
  Give(b_, FolderListing{ReadTrouble::kNone, {u"z^gzcv++"}, {}});
  expected.push_back(In(b_, u"z^gzcv++"));
  std::vector<std::u16string> listed;
  SurveyHooks hooks;
  hooks.list = kTransformed;
  hooks.listed = [&](const std::u16string& path, const FailingMove* failing) {
    // Only the two kinds of failing moves come with a move; for every other kind the pointer is
    // null and must not be followed.
    EXPECT_EQ(failing, nullptr);
    listed.push_back(path);
  };
  const SurveyReport report = SurveyFolders(list_, table_, hooks);
  EXPECT_THAT(listed, ElementsAreArray(expected));
  EXPECT_EQ(report[kTransformed].count, 13);
  EXPECT_EQ(report[kTransformed].first.size(), SurveyReport::kFirstNames);
}

// The stop is asked before each folder and after each file: the file in
// hand is counted, nothing after it.
TEST_F(SurveyFoldersTest, StopEndsTheSurveyAfterTheFileInHand) {
  Give(a_, FolderListing{ReadTrouble::kNone, {u"1.txt", u"2.txt"}, {}});
  Give(b_, FolderListing{ReadTrouble::kNone, {u"3.txt", u"4.txt", u"5.txt"}, {}});
  Give(c_, FolderListing{ReadTrouble::kNone, {u"6.txt"}, {}});
  int asked = 0;
  int told = 0;
  SurveyHooks hooks;
  // Asked: before A, after 1 and 2, before B, after 3 (true).
  hooks.stop = [&] { return ++asked == 5; };
  hooks.folder_done = [&](const SurveyReport&) { ++told; };
  const SurveyReport report = SurveyFolders(list_, table_, hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(asked, 5);
  // Only A was finished. The stop came in the middle of B, and a folder broken off is not told as
  // done.
  EXPECT_EQ(told, 1);
  // 1.txt and 2.txt from A and 3.txt from B: the fifth question comes after 3.txt was counted, so
  // that file stays in the report.
  EXPECT_EQ(report[kTransform].count, 3);
  EXPECT_THAT(table_.read, ElementsAre(a_ + kDelimiter, b_ + kDelimiter));
}

// No folder needs contents here, as none may be opened. The number of folders is still 3, because
// it is the length of the list and not a count of what was visited.
TEST_F(SurveyFoldersTest, StopBeforeTheFirstFolderReadsNothing) {
  SurveyHooks hooks;
  hooks.stop = [] { return true; };
  const SurveyReport report = SurveyFolders(list_, table_, hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_TRUE(table_.read.empty());
  EXPECT_EQ(report.Files(), 0);
  EXPECT_EQ(report.folders, 3);
}

// ---- the moves that would fail -------------------------------------------

// What the two runs would try in one folder, and which tries fail.
struct PredictionRow {
  const char* label;
  FolderListing listing;
  // The doubtful ones are a part of the renames, not in addition to them, and the failing moves
  // count among the renames too.
  long long transform_renames, transform_doubtful;
  std::vector<FailingMove> transform_fails;  // paths as names; the folder is A
  long long restore_renames, restore_doubtful;
  std::vector<FailingMove> restore_fails;
};
void PrintTo(const PredictionRow& row, std::ostream* os) { *os << row.label; }

// SurveyFoldersTest is a plain fixture, so the row comes in through WithParamInterface, which lets
// TEST_P use the same three folders and table as the TEST_F tests.
class PredictionTest : public SurveyFoldersTest,
                       public ::testing::WithParamInterface<PredictionRow> {};

// A name of 255 bytes (and units) with an extension: the transform's name
// is 4 longer.
const std::u16string kLongest = std::u16string(251, u'n') + u".txt";
// 251 + 4 is 255 characters before the move. The dot turns into a caret and four marker characters
// are added, which gives 259.
const std::u16string kLongestMoved = std::u16string(251, u'n') + u"^txtcv++";

TEST_P(PredictionTest, EachRunsFailingMovesWithTheirReasons) {
  const PredictionRow& row = GetParam();
  Give(a_, row.listing);
  // Given empty so that B and C open and add nothing: every rename and failure in the report then
  // comes from A.
  Give(b_, FolderListing{});
  Give(c_, FolderListing{});
  const SurveyReport report = SurveyFolders(list_, table_, SurveyHooks{});
  // Checks one direction in each place the report keeps it: the run's counts, its reasons added up
  // by Fails(), the kind's tally and the first few of both. Row sizes are compared with
  // `first_fails`, which keeps five, so a row must not expect more than five failures in one
  // direction.
  const auto expect = [&](RunDirection direction, long long renames, long long doubtful,
                          const std::vector<FailingMove>& fails) {
    SCOPED_TRACE(direction == RunDirection::kTransform ? "transform" : "restore");
    const SurveyReport::RunCounts& run = report.Run(direction);
    EXPECT_EQ(run.renames, renames);
    EXPECT_EQ(run.doubtful, doubtful);
    EXPECT_EQ(run.Fails(), static_cast<long long>(fails.size()));
    EXPECT_EQ(report[FailsKind(direction)].count, static_cast<long long>(fails.size()));
    // Fatal, since the loop below indexes `first_fails` by the row's length. It leaves only this
    // lambda, so the other direction is still checked.
    ASSERT_EQ(run.first_fails.size(), fails.size());
    for (std::size_t i = 0; i < fails.size(); ++i) {
      EXPECT_EQ(run.first_fails[i].path, In(a_, fails[i].path));
      EXPECT_EQ(run.first_fails[i].new_name, fails[i].new_name);
      EXPECT_EQ(run.first_fails[i].reason, fails[i].reason);
      EXPECT_EQ(report[FailsKind(direction)].first[i], In(a_, fails[i].path));
    }
  };
  expect(RunDirection::kTransform, row.transform_renames, row.transform_doubtful,
         row.transform_fails);
  expect(RunDirection::kRestore, row.restore_renames, row.restore_doubtful, row.restore_fails);
}

using platform::MoveError;

INSTANTIATE_TEST_SUITE_P(
    Rows, PredictionTest,
    ::testing::Values(
        PredictionRow{"NothingInTheWay",
                      {ReadTrouble::kNone, {u"a.txt", u"b^txtcv++", u"README"}, {}},
                      1,
                      0,
                      {},
                      1,
                      0,
                      {}},
        // Each name is the other's new name: both runs fail on it.
        PredictionRow{"TheNewNameIsTaken",
                      {ReadTrouble::kNone, {u"메모.txt", u"메모^txtcv++"}, {}},
                      1,
                      0,
                      {{u"메모.txt", u"메모^txtcv++", MoveError::kTargetExists}},
                      1,
                      0,
                      {{u"메모^txtcv++", u"메모.txt", MoveError::kTargetExists}}},
        // Free before the run, taken by the first of the two.
        PredictionRow{"TakenByAnEarlierFilesNewName",
                      {ReadTrouble::kNone, {u"x^txtcv++", u"x^cv++txt"}, {}},
                      0,
                      0,
                      {},
                      2,
                      1,
                      {{u"x^cv++txt", u"x.txt", MoveError::kTargetExists}}},
        PredictionRow{"TheNewNameIsTooLong",
                      {ReadTrouble::kNone, {kLongest, u"ok.txt"}, {}},
                      2,
                      0,
                      {{kLongest, kLongestMoved, MoveError::kNameTooLong}},
                      0,
                      0,
                      {}},
        PredictionRow{"TheFolderCannotBeWritten",
                      {ReadTrouble::kNone, {u"a.txt", u"b^txtcv++", u"README"}, {}, false},
                      1,
                      0,
                      {{u"a.txt", u"a^txtcv++", MoveError::kDenied}},
                      1,
                      0,
                      {{u"b^txtcv++", u"b.txt", MoveError::kDenied}}},
        PredictionRow{"AFileIsHeldByAnotherProgram",
                      {ReadTrouble::kNone, {u"a.txt", u"b.txt"}, {}, true, {u"b.txt"}},
                      2,
                      0,
                      {{u"b.txt", u"b^txtcv++", MoveError::kInUse}},
                      0,
                      0,
                      {}},
        // The lossy name is the transform's doubtful one (note^cv++.txt
        // comes back from its transform), the foreign ones the restore's.
        PredictionRow{"LossyAndForeignNames",
                      {ReadTrouble::kNone, {u"a.b^c", u"note^cv++.txt", u"a^cv++b", u"c.txt"}, {}},
                      3,
                      1,
                      {},
                      2,
                      2,
                      {}}),
    [](const ::testing::TestParamInfo<PredictionRow>& info) {
      return std::string(info.param.label);
    });

// --list of a fails kind hands on each failing move with its path.
TEST_F(SurveyFoldersTest, TheListedFailsKindComesWithEachMove) {
  // In A the name a^txtcv++ stands in the way of a.txt, while b.txt moves freely and must not be
  // listed. A restore of a^txtcv++ would fail on a.txt in turn, but that belongs to the restore's
  // kind and must stay out as well.
  Give(a_, FolderListing{ReadTrouble::kNone, {u"a.txt", u"a^txtcv++", u"b.txt"}, {}});
  Give(b_, FolderListing{ReadTrouble::kNone, {u"c.txt", u"c^txtcv++"}, {}});
  std::vector<std::u16string> lines;
  SurveyHooks hooks;
  hooks.list = SurveyKind::kTransformFails;
  hooks.listed = [&](const std::u16string& path, const FailingMove* failing) {
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->path, path);
    lines.push_back(path + u" " + failing->new_name);
  };
  SurveyFolders(list_, table_, hooks);
  EXPECT_THAT(lines,
              ElementsAre(In(a_, u"a.txt") + u" a^txtcv++", In(b_, u"c.txt") + u" c^txtcv++"));
}

// A survey only reads: no move, no settling (the table disk fails a test
// that tries either).
TEST_F(SurveyFoldersTest, ASurveyMovesNothing) {
  // One file for each direction, so that both runs would have something to move. The rename
  // counted below shows the survey did look at the folder.
  Give(a_, FolderListing{ReadTrouble::kNone, {u"a.txt", u"b^txtcv++"}, {}});
  const SurveyReport report = SurveyFolders(list_, table_, SurveyHooks{});
  EXPECT_EQ(report.Run(RunDirection::kTransform).renames, 1);
}

// ---- side by side -------------------------------------------------------------

// A report's parts as tuples, which compare and print as a whole.
auto Fields(const FailingMove& move) { return std::tie(move.path, move.new_name, move.reason); }
// std::tie holds references, not copies, so the tuple is good only as long as the folder or move
// it was made from.
auto Fields(const UnreadableFolder& folder) {
  return std::tie(folder.path, folder.trouble, folder.partly_read);
}
template <typename Part>
auto AllFields(const std::vector<Part>& parts) {
  // The call to front() sits inside decltype and is never run, so an empty vector is fine here.
  std::vector<decltype(Fields(parts.front()))> fields;
  // The loop variable must stay a reference: the tuples refer to the part itself, and a copy made
  // for each turn would be gone before they are compared. The report whose parts these are must
  // outlive the result.
  for (const Part& part : parts) fields.push_back(Fields(part));
  return fields;
}

// Compares every member of the report, with the kept paths and moves in their order. A new member
// of SurveyReport has to be added here, or the side-by-side survey could get it wrong unnoticed.
void ExpectSameReport(const SurveyReport& got, const SurveyReport& expected) {
  for (std::size_t kind = 0; kind < kSurveyKindCount; ++kind) {
    SCOPED_TRACE(SurveyKindName(static_cast<SurveyKind>(kind)));
    EXPECT_EQ(got.kinds[kind].count, expected.kinds[kind].count);
    EXPECT_EQ(got.kinds[kind].first, expected.kinds[kind].first);
  }
  for (const RunDirection direction : {RunDirection::kTransform, RunDirection::kRestore}) {
    SCOPED_TRACE(direction == RunDirection::kTransform ? "transform" : "restore");
    const SurveyReport::RunCounts& run = got.Run(direction);
    const SurveyReport::RunCounts& want = expected.Run(direction);
    EXPECT_EQ(run.renames, want.renames);
    EXPECT_EQ(run.doubtful, want.doubtful);
    EXPECT_EQ(run.fail_reasons, want.fail_reasons);
    EXPECT_EQ(AllFields(run.first_fails), AllFields(want.first_fails));
  }
  EXPECT_EQ(got.foreign_forward, expected.foreign_forward);
  EXPECT_EQ(got.folders, expected.folders);
  EXPECT_EQ(got.folders_read, expected.folders_read);
  EXPECT_EQ(AllFields(got.unreadable), AllFields(expected.unreadable));
  EXPECT_EQ(got.stopped, expected.stopped);
}

// Folders of every kind of file, of failing moves and of trouble, more of
// each than the first few a report keeps, so that their order shows.
class SurveySideBySideTest : public ::testing::Test {
 protected:
  // The folder's number is its place in the list, used alike for the table's id and the listed
  // FolderId, so each folder reads as the listed one unless Listing says otherwise.
  SurveySideBySideTest() {
    for (int i = 0; i < 30; ++i) {
      const std::u16string folder = platform::FromUtf8("F" + std::to_string(i));
      table_.ids[folder + kDelimiter] = static_cast<std::uint64_t>(i);
      list_.Append(folder, platform::FolderId{1, static_cast<std::uint64_t>(i)});
      table_.folders[folder + kDelimiter] = Listing(i);
    }
  }

  // Each folder holds every kind of plain file and two pairs that block each other: n.txt with
  // n^txtcv++, and the taken.doc pair. Names carry the folder's number, so a path kept from the
  // wrong folder shows.
  static FolderListing Listing(int i) {
    const std::u16string n = platform::FromUtf8(std::to_string(i));
    FolderListing listing{ReadTrouble::kNone,
                          {n + u".txt", n + u".b^c", n + u"^txtcv++", n + u"^cv++.txt",
                           u"README" + n, n + u"taken.doc", n + u"taken^doccv++"},
                          {{u".h" + n, i % 2 == 0}}};
    // Remainders spread the troubles unevenly over the list. Folders 3, 10, 17 and 24 do not open,
    // 5, 12 and 19 are not the ones listed, and 4, 15 and 26 are cut short, ten in all. 26 matches
    // two of these lines, and the later one wins, so their order matters.
    if (i % 7 == 3) listing.trouble = ReadTrouble::kNotOpened;
    if (i % 7 == 5) listing.trouble = ReadTrouble::kNotTheListed;
    if (i % 11 == 4) listing.trouble = ReadTrouble::kCutShort;
    if (i % 5 == 1) listing.writable = false;
    if (i % 6 == 2) listing.held.insert(n + u".txt");
    return listing;
  }

  TargetFolderList list_;
  TableDisk table_;
};

TEST_F(SurveySideBySideTest, GivesTheReportOfTheSurveyInListOrder) {
  const SurveyReport expected = SurveyFolders(list_, table_, SurveyHooks{});
  // Guards for the data, not for the survey: with no more than five of each, every one would be
  // kept and the test would not show that the right five are chosen.
  ASSERT_GT(expected[kTransform].count, static_cast<long long>(SurveyReport::kFirstNames));
  ASSERT_GT(expected.Run(RunDirection::kTransform).Fails(),
            static_cast<long long>(SurveyReport::kFirstNames));
  ASSERT_GT(expected.unreadable.size(), SurveyReport::kFirstNames);
  // One worker, a few that share the folders unevenly, and 64, more workers than the 30 folders,
  // so that some find nothing to do.
  for (const int jobs : {1, 2, 3, 8, 64}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    // The survey in list order and each earlier round have left their opens here; without
    // clearing, the count below would add them up.
    table_.read.clear();
    ExpectSameReport(SurveyFoldersSideBySide(list_, table_, SurveyHooks{}, jobs), expected);
    EXPECT_EQ(table_.read.size(), 30u) << "each folder read once";
  }
}

// A disk that fails in one folder raises its exception out of the survey,
// one folder at a time or side by side, once every worker is done.
TEST_F(SurveySideBySideTest, AFailureInOneFolderIsRaisedOnceEveryWorkerIsDone) {
  // Passes everything on to the table except one folder. F13 reads without trouble in the table,
  // so the exception is the only thing wrong with it.
  class FailingDisk final : public platform::FileSystem {
   public:
    explicit FailingDisk(TableDisk& table) : table_(table) {}
    std::unique_ptr<platform::RunFolder> OpenFolder(const std::u16string& path) override {
      if (path == u"F13" + kDelimiter) throw std::runtime_error("the disk failed");
      return table_.OpenFolder(path);
    }
    std::optional<platform::FolderId> FolderIdOf(const std::u16string& path) override {
      return table_.FolderIdOf(path);
    }

   private:
    TableDisk& table_;
  } disk(table_);
  EXPECT_THROW(SurveyFolders(list_, disk, SurveyHooks{}), std::runtime_error);
  for (const int jobs : {2, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    // An exception that leaves a thread's own function ends the program, so the failure has to be
    // carried from the worker to the caller. `disk` and the table are used by every worker, which
    // is why none may still be running when the exception gets out.
    EXPECT_THROW(SurveyFoldersSideBySide(list_, disk, SurveyHooks{}, jobs), std::runtime_error);
  }
}

TEST_F(SurveySideBySideTest, AStopEndsEveryWorker) {
  // Atomic because several workers ask at the same time.
  std::atomic<int> asked{0};
  SurveyHooks hooks;
  // Stays true once 40 questions have been asked, so each worker hears it; a test for one exact
  // number would stop only the worker that drew it. Left alone, the survey would ask 191 times, 30
  // before folders and 7 after the files of each of the 23 folders that give any, so the stop
  // comes long before the end.
  hooks.stop = [&] { return asked.fetch_add(1) >= 40; };
  const SurveyReport report = SurveyFoldersSideBySide(list_, table_, hooks, 4);
  EXPECT_TRUE(report.stopped);
  EXPECT_LT(table_.read.size(), 30u);
}

// On a store that makes folder numbers up, the survey tells the listed
// folder as the run it surveys for does: by number every folder is
// another, by its real path it is read as on any store.
TEST(SurveyIdentityTest, TheListedFolderIsToldAsTheRunTellsIt) {
#if !defined(__linux__) && !defined(_WIN32)
  GTEST_SKIP() << "Linux and Windows only: no other system names an open folder";
#endif
  testing::TempFolder tree;
#ifdef __linux__
  // By path, the opened folder's real path is held against the listed one. If the temporary folder
  // is reached through a symbolic link the two differ, and the by-path half would fail for a
  // reason that has nothing to do with the survey.
  if (std::filesystem::canonical(tree.root()) != tree.root()) {
    GTEST_SKIP() << "Linux: the test's folder must be its real path";
  }
#endif
  tree.WriteFile("C/a.txt", "a");
  TargetFolderList folders;
  // Listed without a FolderId, unlike the folders of the table.
  folders.Append(tree.Text("C"));
  testing::FaultFileSystem disk;
  disk.unstable_ids = true;
  // The same folder and disk both times; only the way of telling the folder differs, so the
  // opposite results below come from that alone.
  for (const FolderIdentity identity : {FolderIdentity::kNumber, FolderIdentity::kPath}) {
    SCOPED_TRACE(identity == FolderIdentity::kPath ? "by path" : "by number");
    SurveyHooks hooks;
    hooks.folder_identity = identity;
    const SurveyReport report = SurveyFolders(folders, disk, hooks);
    if (identity == FolderIdentity::kPath) {
      EXPECT_EQ(report.folders_read, 1);
      EXPECT_TRUE(report.unreadable.empty());
      EXPECT_EQ(report.Run(RunDirection::kTransform).renames, 1);
    } else {
      // The folder opens, but its number does not bear out that it is the listed one. It is named
      // as such and its file is not counted.
      EXPECT_EQ(report.folders_read, 0);
      ASSERT_EQ(report.unreadable.size(), 1u);
      EXPECT_EQ(report.unreadable[0].trouble, FolderTrouble::kNotTheListed);
    }
  }
}

}  // namespace
}  // namespace morwick
