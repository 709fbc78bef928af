#include "log/log_test_support.h"

#include <cstdio>

#include "platform/text.h"

namespace morwick::logtest {

platform::LocalDateTime At(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  return platform::LocalDateTime{year, month, day, hour, minute, second, millisecond};
}

std::string Stamp(int hour, int minute, int second, int millisecond) {
  const std::string colon = platform::ToUtf8(platform::TimeSeparator());
  char digits[32];
  std::snprintf(digits, sizeof digits, "%02d%s%02d%s%02d %03d", hour, colon.c_str(), minute,
                colon.c_str(), second, millisecond);
  return std::string("[") + digits + "]";
}

std::string HeaderBlock(const std::string& stamp, int pid, const std::string& version) {
  return std::string(88, '*') + "\r\n" + stamp + " Application Log(Pid:" + std::to_string(pid) +
         ")(Ver " + version + ")\r\n";
}

TLogFile::Environment LogFolderTest::Env() const {
  TLogFile::Environment env;
  env.log_folder = LogFolder().u16string();
  env.clock = &clock_;
  env.process_id = kPid;
  return env;
}

std::string LogFolderTest::DefaultHeader(const std::string& version) {
  return HeaderBlock(Stamp(14, 3, 27, 512), kPid, version);
}

}  // namespace morwick::logtest
