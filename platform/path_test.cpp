/*
 * Checks where a path's file name starts and how a folder path gets its trailing delimiter. The
 * first is driven by a table whose rows carry the expected index for both systems; the build picks
 * the one to compare, so every row runs on each system. The second builds its expectations from
 * kPathDelimiter and needs no such split.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace morwick::platform {
namespace {

// Each row holds the start on each system: Windows ends a folder part at
// "\" and at a drive's ":", POSIX at "/" only (there "\" and ":" are name
// characters).
struct NameStartRow {
  const char* name;
  std::u16string path;
  std::size_t posix_start;
  std::size_t windows_start;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
  // raw bytes.
  friend void PrintTo(const NameStartRow& row, std::ostream* out) { *out << row.name; }
};

class FileNameStartTest : public ::testing::TestWithParam<NameStartRow> {};

TEST_P(FileNameStartTest, StartsAfterTheLastDelimiter) {
  const NameStartRow& row = GetParam();
#ifdef _WIN32
  const std::size_t expected = row.windows_start;
#else
  const std::size_t expected = row.posix_start;
#endif
  EXPECT_EQ(FileNameStart(row.path), expected) << ToUtf8(row.path);
}

// Starts count UTF-16 units: in WindowsFolders the last "\" is at 16, so the name starts at 17.
// Row names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileNameStartTest,
    ::testing::Values(NameStartRow{"Empty", u"", 0, 0},
                      NameStartRow{"NameAlone", u"tool.exe", 0, 0},
                      NameStartRow{"PosixFolders", u"/opt/tools/app.bin", 11, 0},
                      NameStartRow{"WindowsFolders", u"C:\\Program Files\\앱.exe", 0, 17},
                      NameStartRow{"DriveWithoutFolder", u"C:app.exe", 0, 2},
                      NameStartRow{"LastDelimiterCounts", u"a\\b/c\\d", 4, 6},
                      NameStartRow{"FolderWithoutName", u"/opt/", 5, 0},
                      NameStartRow{"WindowsFolderWithoutName", u"D:\\logs\\", 0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WithTrailingDelimiter, AddsTheDelimiterOnlyWhereItIsMissing) {
  const std::u16string delimiter(1, kPathDelimiter);
  EXPECT_EQ(WithTrailingDelimiter(u""), delimiter);
  EXPECT_EQ(WithTrailingDelimiter(u"logs"), u"logs" + delimiter);
  // A path already ending in the delimiter must not gain a second one.
  EXPECT_EQ(WithTrailingDelimiter(u"logs" + delimiter), u"logs" + delimiter);
}

}  // namespace
}  // namespace morwick::platform
