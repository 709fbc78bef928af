// The parts of CliProcess that are the same on every system.
#include "tests/cli_process.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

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

namespace {

std::optional<std::string> Variable(const std::string& name) {
  const char* const value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Sets (or, with nothing, removes) the variable for this process and the
// children it starts; on Windows both the C runtime's copy and the
// process's block, which CreateProcessW hands on.
void SetVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value->c_str() : "");
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

}  // namespace

ChildEnvironment::ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  std::vector<std::pair<std::string, std::string>> all = {{"MORWICK_LANG", "en"},
                                                          {"TERM", "xterm"}};
  for (const auto& variable : variables) {
    bool replaced = false;
    for (auto& given : all) {
      if (given.first == variable.first) {
        given.second = variable.second;
        replaced = true;
      }
    }
    if (!replaced) all.push_back(variable);
  }
  for (const auto& [name, value] : all) {
    saved_.emplace_back(name, Variable(name));
    SetVariable(name, value.empty() ? std::nullopt : std::optional<std::string>(value));
  }
}

ChildEnvironment::~ChildEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetVariable(it->first, it->second);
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
