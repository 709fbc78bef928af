#include "log/log_test_support.h"

#include <cstdio>

#include "platform/text.h"

namespace morwick::logtest {
namespace {

// Forwards to the operating system's writer and reports to a WriterControl.
class ControlledWriter : public platform::AppendFile {
 public:
  explicit ControlledWriter(std::shared_ptr<WriterControl> control)
      : control_(std::move(control)), real_(platform::NewAppendFile()) {}
  ~ControlledWriter() override { Release(); }

  bool Open(const std::u16string& path) override {
    if (!real_->Open(path)) return false;
    std::lock_guard lock(control_->mutex);
    ++control_->opened;
    ++control_->held;
    holding_ = true;
    return true;
  }
  bool Write(std::string_view bytes) override {
    {
      std::lock_guard lock(control_->mutex);
      if (control_->failing_writes > 0) {
        --control_->failing_writes;
        return false;
      }
    }
    if (control_->writing.fetch_add(1) != 0) ++control_->overlapping_writes;
    const bool written = real_->Write(bytes);
    control_->writing.fetch_sub(1);
    return written;
  }
  void Close() override {
    real_->Close();
    Release();
  }

 private:
  void Release() {
    std::lock_guard lock(control_->mutex);
    if (holding_) --control_->held;
    holding_ = false;
  }

  std::shared_ptr<WriterControl> control_;
  std::unique_ptr<platform::AppendFile> real_;
  bool holding_ = false;
};

}  // namespace

platform::LocalDateTime At(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  return platform::LocalDateTime{year, month, day, hour, minute, second, millisecond};
}

std::function<std::unique_ptr<platform::AppendFile>()> ControlledWriters(
    std::shared_ptr<WriterControl> control) {
  return [control] { return std::make_unique<ControlledWriter>(control); };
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
