// Test fixtures for TLogFile: a log folder in the shared temporary folder,
// the shared settable clock, writers whose failures a test switches on, and
// the expected bytes of the header block and of time stamps. Expected records
// are written in UTF-8 and go through LogBytes, which gives the log's own
// encoding (the ANSI code page on Windows).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "log/log_file.h"
#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/testing/faulty_append_file.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/log_bytes.h"
#include "platform/testing/temp_folder.h"

namespace morwick::logtest {

// These tests name GoogleTest's testing:: as it is; morwick::testing, where
// the shared folder and clock live, would hide it in this namespace.
namespace testing = ::testing;
using morwick::testing::FixedClock;
using morwick::testing::LogBytes;
using morwick::testing::ReadBytes;
using morwick::testing::TempFolder;
using morwick::testing::WriteBytes;

platform::LocalDateTime At(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int millisecond = 0);

// The writers whose failures a test switches on (see faulty_append_file.h).
using WriterControl = morwick::testing::AppendFaults;
inline std::function<std::unique_ptr<platform::AppendFile>()> ControlledWriters(
    std::shared_ptr<WriterControl> control) {
  return morwick::testing::FaultyWriters(std::move(control));
}

// "[HH:NN:SS ZZZ]" with the platform's time separator, as UTF-8.
std::string Stamp(int hour, int minute, int second, int millisecond);
// The two lines every opening writes.
std::string HeaderBlock(const std::string& stamp, int pid, const std::string& version = "");

inline constexpr int kPid = 4312;

// A fresh temporary folder per test, with the log folder "LogFiles" inside
// it (not created), a clock at 2017-11-13 14:03:27.512 and pid kPid.
class LogFolderTest : public ::testing::Test {
 protected:
  TLogFile::Environment Env() const;
  std::filesystem::path LogFolder() const { return root_ / "LogFiles"; }
  std::filesystem::path InLog(const std::u16string& name) const { return LogFolder() / name; }
  // The header block of an opening at the clock's default time.
  static std::string DefaultHeader(const std::string& version = "");

  TempFolder folder_;
  const std::filesystem::path& root_ = folder_.root();
  FixedClock clock_{At(2017, 11, 13, 14, 3, 27, 512)};
};

}  // namespace morwick::logtest
