#include "cli/console.h"
#include "cli/folder_block.h"
#include "platform/text.h"

namespace morwick::cli {

std::string OneLine(const std::u16string& text) {
  std::string line;
  for (const char byte : platform::ToNative(text)) {
    if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\r') {
      line += "\\r";
    } else {
      line.push_back(byte);
    }
  }
  return line;
}

LineOutput::LineOutput(int fd, bool line_at_once) : fd_(fd), line_at_once_(line_at_once) {
  if (!line_at_once_) buffer_.reserve(kBufferLimit + 4096);
}

LineOutput::~LineOutput() { Flush(); }

void LineOutput::WriteLine(std::string_view text) {
  if (broken_) return;
  buffer_.append(text);
  buffer_.push_back('\n');
  Written();
}

void LineOutput::WriteLines(std::string_view lines) {
  if (broken_) return;
  buffer_.append(lines);
  Written();
}

void LineOutput::WriteLines(const FolderBlock& block) {
  if (broken_) return;
  block.AppendTo(buffer_);
  Written();
}

void LineOutput::Written() {
  if (line_at_once_ || buffer_.size() >= kBufferLimit) {
    Flush();
    return;
  }
  Clock::time_point now = Clock::now();
  if (now - last_write_ >= kMaxDelay) Flush();
}

void LineOutput::Flush() {
  if (!broken_ && !buffer_.empty() && !WriteAll(fd_, buffer_)) broken_ = true;
  buffer_.clear();
  last_write_ = Clock::now();
}

}  // namespace morwick::cli

namespace morwick::cli {

bool TerminalTakesAnsi(const char* term) {
  if (term == nullptr) return false;
  const std::string_view type(term);
  return !type.empty() && type != "dumb" && type != "unknown";
}

std::string BlankLine(std::size_t width) {
  std::string text = "\r";
  text.append(width, ' ');
  text += '\r';
  return text;
}

}  // namespace morwick::cli
