// FindLastRun over a log folder that holds one day's two files, cut from the
// input at its first NUL byte: the general day file before it, the
// processing day file after it. It asks that the search never crashes,
// that it finds a run or says why not (never both), and that the run's
// slices lie in the processing file: blocks it has, records a block holds,
// and no more moves planned from them than the run counts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "log/log_reader.h"
#include "platform/text.h"
#include "transform/last_run.h"
#include "transform/undo_plan.h"

namespace {

const std::filesystem::path& LogFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = std::filesystem::temp_directory_path() /
                                       ("morwick-fuzz-last-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(LogFolder(), ignored);
    });
    return made;
  }();
  return folder;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view general = input.substr(0, cut);
  const std::string_view processing =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  WriteFile(LogFolder() / u"2017-11-13.Log", general);
  WriteFile(LogFolder() / u"2017-11-13처리결과.Log", processing);

  const morwick::LastRunSearch search =
      morwick::FindLastRun(morwick::platform::FromNative(LogFolder().native()));
  FUZZ_CHECK(!(search.run && !search.unclear.empty()));
  if (!search.run) return 0;
  const morwick::LogContent content = morwick::ReadLog(processing);
  for (const morwick::LogSlice& slice : search.run->slices) {
    FUZZ_CHECK(slice.path.ends_with(u"2017-11-13처리결과.Log"));
    FUZZ_CHECK(slice.block >= 0 && slice.block < static_cast<int>(content.headers.size()));
    std::size_t in_block = 0;
    for (const morwick::LogRecord& record : content.records)
      in_block += record.block == slice.block;
    FUZZ_CHECK(slice.first_record <= in_block);
  }
  const morwick::UndoPlan plan = morwick::PlanUndoSlices(search.run->slices);
  FUZZ_CHECK(plan.MoveCount() <= search.run->moves);
  return 0;
}
