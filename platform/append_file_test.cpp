#include "platform/append_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {
namespace {

class AppendFileTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& relative) const { return folder_.Text(relative); }
  testing::TempFolder folder_;
};

TEST_F(AppendFileTest, CreatesAMissingFile) {
  auto file = NewAppendFile();
  ASSERT_TRUE(file->Open(At("day.Log")));
  EXPECT_TRUE(file->Write("line\r\n"));
  file->Close();
  EXPECT_EQ(folder_.ReadFile("day.Log"), "line\r\n");
}

TEST_F(AppendFileTest, AppendsAfterWhatIsThere) {
  folder_.WriteFile("day.Log", "old\r\n");
  auto file = NewAppendFile();
  ASSERT_TRUE(file->Open(At("day.Log")));
  EXPECT_TRUE(file->Write("new\r\n"));
  EXPECT_TRUE(file->Write(""));
  EXPECT_EQ(folder_.ReadFile("day.Log"), "old\r\nnew\r\n");
}

TEST_F(AppendFileTest, TwoWritersOnOneFileNeverOverwriteEachOther) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the Windows share mode refuses a second writer "
                  "(SecondWriterIsRefusedWhileTheFirstHoldsTheFile)";
#endif
  auto first = NewAppendFile();
  auto second = NewAppendFile();
  ASSERT_TRUE(first->Open(At("day.Log")));
  ASSERT_TRUE(second->Open(At("day.Log")));
  EXPECT_TRUE(first->Write("one\r\n"));
  EXPECT_TRUE(second->Write("two\r\n"));
  EXPECT_TRUE(first->Write("three\r\n"));
  EXPECT_EQ(folder_.ReadFile("day.Log"), "one\r\ntwo\r\nthree\r\n");
}

// The day file is held for writing: others may read it, but may neither
// write to it nor delete it until it is closed.
TEST_F(AppendFileTest, SecondWriterIsRefusedWhileTheFirstHoldsTheFile) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: POSIX has no share modes, a second writer appends";
#endif
  auto first = NewAppendFile();
  auto second = NewAppendFile();
  ASSERT_TRUE(first->Open(At("day.Log")));
  EXPECT_TRUE(first->Write("one\r\n"));
  EXPECT_FALSE(second->Open(At("day.Log")));
  EXPECT_FALSE(second->Write("two\r\n"));
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(At("day.Log"), bytes));
  EXPECT_EQ(bytes, "one\r\n");
  EXPECT_FALSE(RemoveFile(At("day.Log")));

  first->Close();
  ASSERT_TRUE(second->Open(At("day.Log")));
  EXPECT_TRUE(second->Write("two\r\n"));
  second->Close();
  EXPECT_EQ(folder_.ReadFile("day.Log"), "one\r\ntwo\r\n");
}

TEST_F(AppendFileTest, FailsWithoutAnOpenFile) {
  auto file = NewAppendFile();
  EXPECT_FALSE(file->Write("x"));
  EXPECT_FALSE(file->Open(At("absent/day.Log")));
  EXPECT_FALSE(file->Write("x"));
  folder_.MakeFolder("folder");
  EXPECT_FALSE(file->Open(At("folder")));
  ASSERT_TRUE(file->Open(At("day.Log")));
  file->Close();
  EXPECT_FALSE(file->Write("x"));
  EXPECT_EQ(folder_.ReadFile("day.Log"), "");
}

// ---- What the writer tells of the open file ---------------------------------

struct EndRow {
  const char* name;
  std::optional<std::string> content;  // nothing: no file before the opening
  bool ends_mid_line;
};

void PrintTo(const EndRow& row, std::ostream* os) { *os << row.name; }

class EndsMidLineTest : public AppendFileTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(EndsMidLineTest, TellsWhetherTheFileEndsInsideALine) {
  if (GetParam().content) folder_.WriteFile("day.Log", *GetParam().content);
  auto file = NewAppendFile();
  EXPECT_FALSE(file->EndsMidLine());
  ASSERT_TRUE(file->Open(At("day.Log")));
  EXPECT_EQ(file->EndsMidLine(), GetParam().ends_mid_line);
  // What the writer adds afterwards does not change the answer: it is about
  // the file as it was found.
  EXPECT_TRUE(file->Write("x"));
  EXPECT_EQ(file->EndsMidLine(), GetParam().ends_mid_line);
  file->Close();
  EXPECT_FALSE(file->EndsMidLine());
}

INSTANTIATE_TEST_SUITE_P(Rows, EndsMidLineTest,
                         ::testing::Values(EndRow{"NewFile", std::nullopt, false},
                                           EndRow{"EmptyFile", "", false},
                                           EndRow{"WholeLines", "one\r\ntwo\r\n", false},
                                           EndRow{"LineFeedAlone", "\n", false},
                                           EndRow{"HalfARecord", "one\r\n[10:00", true},
                                           EndRow{"CarriageReturnWithoutLineFeed", "one\r", true},
                                           EndRow{"OneByte", "x", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppendFileTest, IdIsTheOpenFilesIdentity) {
  folder_.WriteFile("other.Log", "");
  auto file = NewAppendFile();
  EXPECT_FALSE(file->Id().has_value());
  ASSERT_TRUE(file->Open(At("day.Log")));
  const std::optional<FolderId> day = file->Id();
  ASSERT_TRUE(day.has_value());
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(folder_.Path("day.Log").c_str(), &info), 0);
  EXPECT_EQ(*day, (FolderId{static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)}));
#endif
  ASSERT_TRUE(file->Open(At("other.Log")));
  ASSERT_TRUE(file->Id().has_value());
  EXPECT_NE(file->Id(), day);
  ASSERT_TRUE(file->Open(At("day.Log")));
  EXPECT_EQ(file->Id(), day);
  file->Close();
  EXPECT_FALSE(file->Id().has_value());
  EXPECT_FALSE(file->Open(At("absent/day.Log")));
  EXPECT_FALSE(file->Id().has_value());
}

// ---- Whole writes or none ---------------------------------------------------

// The file size limit of the process makes the system take a write only up
// to the limit (a short write) and refuse one at the limit (EFBIG), as a full
// disk does, without root and on the real file system. SIGXFSZ, which would
// end the process, is ignored meanwhile; both come back in TearDown.
class FileSizeLimitTest : public AppendFileTest {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows has no file size limit of the process to cut a write "
                    "short";
#else
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    saved_handler_ = signal(SIGXFSZ, SIG_IGN);
    limited_ = true;
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    if (!limited_) return;
    setrlimit(RLIMIT_FSIZE, &saved_limit_);
    signal(SIGXFSZ, saved_handler_);
#endif
  }
  void LimitFileSizeTo(std::size_t bytes) {
#ifndef _WIN32
    rlimit limit = saved_limit_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
#else
    (void)bytes;
#endif
  }
  void Unlimit() {
#ifndef _WIN32
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
#endif
  }

 private:
#ifndef _WIN32
  rlimit saved_limit_{};
  void (*saved_handler_)(int) = SIG_DFL;
  bool limited_ = false;
#endif
};

struct LimitRow {
  const char* name;
  std::size_t room;  // bytes the limit leaves after the first record
};

void PrintTo(const LimitRow& row, std::ostream* os) { *os << row.name; }

class FileSizeLimitRowTest : public FileSizeLimitTest,
                             public ::testing::WithParamInterface<LimitRow> {};

TEST_P(FileSizeLimitRowTest, RecordThatDoesNotFitLeavesNothingBehind) {
  const std::string first = "[10:00:00 000]I:first record\r\n";
  const std::string second = "[10:00:00 001]I:second record, cut by the limit\r\n";
  auto file = NewAppendFile();
  ASSERT_TRUE(file->Open(At("day.Log")));
  ASSERT_TRUE(file->Write(first));
  LimitFileSizeTo(first.size() + GetParam().room);
  EXPECT_FALSE(file->Write(second));
  EXPECT_EQ(folder_.ReadFile("day.Log"), first);
  // The next one fails as whole, and once there is room again the writer
  // goes on right after the last whole record.
  EXPECT_FALSE(file->Write(second));
  EXPECT_EQ(folder_.ReadFile("day.Log"), first);
  Unlimit();
  EXPECT_TRUE(file->Write(second));
  EXPECT_EQ(folder_.ReadFile("day.Log"), first + second);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileSizeLimitRowTest,
                         ::testing::Values(LimitRow{"ShortWrite", 10}, LimitRow{"OneByteTaken", 1},
                                           LimitRow{"AllButTheLineEnd", 47},
                                           LimitRow{"NoRoomAtAll", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A day file deleted while open takes the bytes, but nobody can ever read
// them: a write within the check interval says it did not reach the log.
TEST_F(AppendFileTest, WriteToAFileDeletedUnderTheWriterFails) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the Windows share mode lets nobody delete the open file";
#endif
  auto file = NewAppendFile();
  ASSERT_TRUE(file->Open(At("day.Log")));
  ASSERT_TRUE(file->Write("one\r\n"));
  ASSERT_TRUE(std::filesystem::remove(folder_.root() / "day.Log"));
  int writes = 0;
  while (writes < AppendFile::kDeletedFileCheckInterval && file->Write("two\r\n")) ++writes;
  EXPECT_LT(writes, AppendFile::kDeletedFileCheckInterval) << "no write told the deletion";
  EXPECT_FALSE(folder_.Exists("day.Log"));
}

#ifndef _WIN32
// However the writer learns of a deletion (on Linux, a watch on a file
// opened on the main thread; otherwise an fstat), it is told within the
// check interval, whoever deletes the file, and a change of the file that
// is no deletion fails no write and leaves a later deletion told.
struct DeletionRow {
  const char* name;
  bool opened_on_another_thread;
  bool chmod_first;
  bool deleted_by_another_process;
};

void PrintTo(const DeletionRow& row, std::ostream* os) { *os << row.name; }

class DeletionTest : public AppendFileTest, public ::testing::WithParamInterface<DeletionRow> {
 protected:
  void DeleteDayFile(bool in_another_process) {
    const std::string path = (folder_.root() / "day.Log").string();
    if (!in_another_process) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(unlink(path.c_str()) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
};

TEST_P(DeletionTest, ADeletionIsToldWithinTheCheckIntervalAndNothingElseFailsAWrite) {
  const DeletionRow& row = GetParam();
  auto file = NewAppendFile();
  bool opened = false;
  if (row.opened_on_another_thread) {
    std::thread([&] { opened = file->Open(At("day.Log")); }).join();
  } else {
    opened = file->Open(At("day.Log"));
  }
  ASSERT_TRUE(opened);
  ASSERT_TRUE(file->Write("one\r\n"));
  if (row.chmod_first) {
    ASSERT_EQ(chmod((folder_.root() / "day.Log").c_str(), 0600), 0);
    for (int k = 0; k < 3 * AppendFile::kDeletedFileCheckInterval; ++k)
      ASSERT_TRUE(file->Write("kept\r\n")) << "write " << k << " after a chmod";
  }
  DeleteDayFile(row.deleted_by_another_process);
  int writes = 0;
  while (writes < AppendFile::kDeletedFileCheckInterval && file->Write("two\r\n")) ++writes;
  EXPECT_LT(writes, AppendFile::kDeletedFileCheckInterval) << "no write told the deletion";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeletionTest,
    ::testing::Values(DeletionRow{"MainThread", false, false, false},
                      DeletionRow{"MainThreadOtherProcess", false, false, true},
                      DeletionRow{"MainThreadAfterChmod", false, true, false},
                      DeletionRow{"MainThreadOtherProcessAfterChmod", false, true, true},
                      DeletionRow{"OtherThread", true, false, false},
                      DeletionRow{"OtherThreadAfterChmod", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// ---- Only regular files -----------------------------------------------------

struct RefusedRow {
  const char* name;
  // Makes what stands at "day.Log"; a link to "target.Log" where it makes one.
  std::function<void(const testing::TempFolder&)> make;
  const char* posix_only = nullptr;  // why the row cannot hold on Windows
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class RefusedPathTest : public AppendFileTest, public ::testing::WithParamInterface<RefusedRow> {};

// Nothing is written through what stands there, the open does not wait for
// a reader, and what stood there is left as it was.
TEST_P(RefusedPathTest, OpenRefusesAnythingButARegularFile) {
#ifdef _WIN32
  if (GetParam().posix_only != nullptr) GTEST_SKIP() << "POSIX only: " << GetParam().posix_only;
#endif
  folder_.WriteFile("target.Log", "someone else's\n");
  GetParam().make(folder_);
  const std::set<std::string> before = folder_.Snapshot("");
  auto file = NewAppendFile();
  EXPECT_FALSE(file->Open(At("day.Log")));
  EXPECT_FALSE(file->Write("record\r\n"));
  EXPECT_EQ(folder_.Snapshot(""), before);
  EXPECT_EQ(folder_.ReadFile("target.Log"), "someone else's\n");
}

const char kNoFifos[] = "Windows has no FIFO in the file system";

void MakeFifo(const testing::TempFolder& folder, const std::string& relative) {
#ifdef _WIN32
  ADD_FAILURE() << "no FIFO on Windows: " << folder.Path(relative);
#else
  ASSERT_EQ(mkfifo(folder.Path(relative).c_str(), 0600), 0);
#endif
}

const char kNoLinks[] =
    "the fixture makes no symbolic links on Windows (MinGW's create_symlink is not implemented)";

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedPathTest,
    ::testing::Values(
        RefusedRow{"Folder", [](const testing::TempFolder& f) { f.MakeFolder("day.Log"); }},
        RefusedRow{"LinkToAFile",
                   [](const testing::TempFolder& f) { f.MakeLink("target.Log", "day.Log"); },
                   kNoLinks},
        RefusedRow{"DanglingLink",
                   [](const testing::TempFolder& f) { f.MakeLink("absent.Log", "day.Log"); },
                   kNoLinks},
        RefusedRow{"LinkToAFolder",
                   [](const testing::TempFolder& f) {
                     f.MakeFolder("sub");
                     f.MakeLink("sub", "day.Log");
                   },
                   kNoLinks},
        RefusedRow{"FifoWithoutReader",
                   [](const testing::TempFolder& f) { MakeFifo(f, "day.Log"); }, kNoFifos},
        RefusedRow{"LinkToAFifo",
                   [](const testing::TempFolder& f) {
                     MakeFifo(f, "fifo");
                     f.MakeLink("fifo", "day.Log");
                   },
                   kNoFifos}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO that has a reader would take the bytes: it is refused all the same.
TEST_F(AppendFileTest, FifoWithAReaderIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: " << kNoFifos;
#else
  MakeFifo(folder_, "day.Log");
  const int reader = open(folder_.Path("day.Log").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto file = NewAppendFile();
  EXPECT_FALSE(file->Open(At("day.Log")));
  EXPECT_FALSE(file->Write("record\r\n"));
  char byte = 0;
  EXPECT_LE(read(reader, &byte, 1), 0);  // nothing arrived
  close(reader);
#endif
}

// A device is refused: on POSIX the null device, on Windows its "\\.\NUL".
TEST_F(AppendFileTest, DeviceIsRefused) {
#ifdef _WIN32
  const std::u16string device = u"\\\\.\\NUL";
#else
  const std::u16string device = u"/dev/null";
#endif
  auto file = NewAppendFile();
  EXPECT_FALSE(file->Open(device));
  EXPECT_FALSE(file->Write("record\r\n"));
}

TEST(ProcessTest, ExecutablePathNamesThisTestProgram) {
#ifdef _WIN32
  const std::u16string program = u"platform_tests.exe";
#else
  const std::u16string program = u"platform_tests";
#endif
  const std::u16string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(testing::FromText(path).is_absolute());
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(path.substr(path.rfind(kPathDelimiter) + 1), program);
}

TEST(ClockTest, SystemClockGivesAValidLocalTime) {
  const LocalDateTime now = SystemClock().Now();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
  EXPECT_TRUE(now.second >= 0 && now.second <= 60);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
  // The regional setting on Windows: ":" in both locales the tests run in.
  EXPECT_EQ(TimeSeparator(), u":");
}

}  // namespace
}  // namespace morwick::platform
