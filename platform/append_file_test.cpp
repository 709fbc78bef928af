#include "platform/append_file.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_FALSE(DeleteFileAt(At("day.Log")));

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
