#include "cli/json.h"

#include <cstdio>

#include "platform/text.h"

namespace morwick::cli {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void PutEscaped(char16_t unit, std::string& out) {
  switch (unit) {
    case u'"':
      out += "\\\"";
      return;
    case u'\\':
      out += "\\\\";
      return;
    case u'\n':
      out += "\\n";
      return;
    case u'\r':
      out += "\\r";
      return;
    case u'\t':
      out += "\\t";
      return;
    default:
      break;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
  out += escape;
}

bool NeedsEscape(char16_t unit) {
  return unit < 0x20 || unit == u'"' || unit == u'\\' || unit == 0x7F;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace

void JsonWriter::NewLine() {
  text_.push_back('\n');
  text_.append(levels_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.has_items) text_.append(level.one_line ? ", " : ",");
  if (!level.one_line) NewLine();
  level.has_items = true;
}

void JsonWriter::Open(char bracket, Layout layout) {
  BeforeValue();
  text_.push_back(bracket);
  // Everything inside a one-line value stays on its line.
  const bool one_line = layout == Layout::kOneLine || (!levels_.empty() && levels_.back().one_line);
  levels_.push_back(Level{one_line, false});
}

void JsonWriter::Close(char bracket) {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.has_items && !level.one_line) NewLine();
  text_.push_back(bracket);
}

void JsonWriter::BeginObject(Layout layout) { Open('{', layout); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray(Layout layout) { Open('[', layout); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  text_.push_back('"');
  text_.append(key);
  text_.append("\": ");
  after_key_ = true;
}

bool JsonWriter::String(std::u16string_view text) {
  BeforeValue();
  text_.push_back('"');
  // What needs an escape is ASCII, so the runs between escapes never split a
  // surrogate pair, and each goes to UTF-8 whole (a lone surrogate as U+FFFD).
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NeedsEscape(text[i])) continue;
    text_ += platform::ToUtf8(text.substr(run, i - run));
    PutEscaped(text[i], text_);
    run = i + 1;
  }
  text_ += platform::ToUtf8(text.substr(run));
  text_.push_back('"');
  return !HasLoneSurrogate(text);
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

std::string JsonWriter::Finish() {
  text_.push_back('\n');
  return std::move(text_);
}

}  // namespace morwick::cli
