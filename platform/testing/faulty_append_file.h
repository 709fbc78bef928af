// Test helper: a day-log writer that forwards to the operating system's
// writer and fails where the test says, for tests of what the logs and the
// runs do when a record cannot be written (a full disk, a vanished folder)
// without a disk that fails. The test keeps an AppendFaults and sets what the
// next openings and writes are to do; every writer made by FaultyWriters
// obeys it and reports to it. Header-only; the counters may be read while
// writers are in use on other threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/append_file.h"

namespace morwick::testing {

struct AppendFaults {
  std::mutex mutex;
  int failing_opens = 0;   // the next N openings fail, touching nothing
  int failing_writes = 0;  // the next N writes fail and write nothing
  // The next write puts only its first N bytes into the file and fails, as a
  // write the system cut short where the cut could not be undone (another
  // appender wrote after it): half a record stays at the file's end.
  std::optional<std::size_t> torn_write;
  int opened = 0;   // successful openings so far
  int held = 0;     // opened, and neither closed nor destroyed yet
  int written = 0;  // writes that put all their bytes into the file
  // Writes in progress, and how often one began while another was running
  // (a log object's lock should make that impossible).
  std::atomic<int> writing{0};
  std::atomic<int> overlapping_writes{0};
};

class FaultyAppendFile : public platform::AppendFile {
 public:
  explicit FaultyAppendFile(std::shared_ptr<AppendFaults> faults)
      : faults_(std::move(faults)), real_(platform::NewAppendFile()) {}
  ~FaultyAppendFile() override { Release(); }

  bool Open(const std::u16string& path) override {
    Release();
    {
      std::lock_guard lock(faults_->mutex);
      if (faults_->failing_opens > 0) {
        --faults_->failing_opens;
        real_->Close();
        return false;
      }
    }
    if (!real_->Open(path)) return false;
    std::lock_guard lock(faults_->mutex);
    ++faults_->opened;
    ++faults_->held;
    holding_ = true;
    return true;
  }

  bool Write(std::string_view bytes) override {
    std::optional<std::size_t> torn;
    {
      std::lock_guard lock(faults_->mutex);
      if (faults_->failing_writes > 0) {
        --faults_->failing_writes;
        return false;
      }
      torn.swap(faults_->torn_write);
    }
    if (faults_->writing.fetch_add(1) != 0) ++faults_->overlapping_writes;
    bool whole;
    if (torn) {
      real_->Write(bytes.substr(0, *torn));
      whole = false;
    } else {
      whole = real_->Write(bytes);
    }
    faults_->writing.fetch_sub(1);
    if (whole) {
      std::lock_guard lock(faults_->mutex);
      ++faults_->written;
    }
    return whole;
  }

  void Close() override {
    real_->Close();
    Release();
  }

  bool EndsMidLine() const override { return real_->EndsMidLine(); }
  std::optional<platform::FolderId> Id() const override { return real_->Id(); }

 private:
  void Release() {
    std::lock_guard lock(faults_->mutex);
    if (holding_) --faults_->held;
    holding_ = false;
  }

  std::shared_ptr<AppendFaults> faults_;
  std::unique_ptr<platform::AppendFile> real_;
  bool holding_ = false;
};

// A writer factory for TLogFile::Environment::new_writer.
inline std::function<std::unique_ptr<platform::AppendFile>()> FaultyWriters(
    std::shared_ptr<AppendFaults> faults) {
  return [faults] { return std::make_unique<FaultyAppendFile>(faults); };
}

}  // namespace morwick::testing
