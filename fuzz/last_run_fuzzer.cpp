// FindLastRun over a log folder that holds one day's two files, cut from the
// input at its first NUL byte: the general day file before it, the
// processing day file after it. Thin on purpose: it asks only that the
// search never crashes and that every record it returns is one of the
// processing file's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "log/log_reader.h"
#include "platform/text.h"
#include "transform/last_run.h"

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

  const auto run = morwick::FindLastRun(morwick::platform::FromNative(LogFolder().native()));
  if (!run) return 0;
  if constexpr (requires { run->records; }) {
    std::set<std::u16string> texts;
    for (const morwick::LogRecord& record : morwick::ReadLog(processing).records) {
      texts.insert(record.text);
    }
    for (const auto& taken : run->records) {
      if constexpr (requires { taken.record.text; }) FUZZ_CHECK(texts.contains(taken.record.text));
    }
  }
  return 0;
}
