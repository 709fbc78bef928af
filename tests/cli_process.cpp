// The parts of CliProcess that are the same on every system.
#include "tests/cli_process.h"

namespace morwick::testing {

std::vector<std::string> CliProcess::OutLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out_.size()) {
    std::size_t end = out_.find(kLineEnd, start);
    if (end == std::string::npos) end = out_.size();
    lines.push_back(out_.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  return lines;
}

CliResult RunCli(const std::vector<std::string>& args) {
  CliProcess process(args);
  CliResult result;
  result.status = process.Wait();
  result.out = process.out();
  result.err = process.err();
  result.lines = process.OutLines();
  return result;
}

}  // namespace morwick::testing
