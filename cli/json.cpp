#include "cli/json.h"

#include <cstdio>

namespace morwick::cli {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void PutUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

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
  bool exact = true;
  text_.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20 || unit == u'"' || unit == u'\\' || unit == 0x7F) {
      PutEscaped(unit, text_);
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      PutUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00),
              text_);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      PutUtf8(0xFFFD, text_);
      exact = false;
    } else {
      PutUtf8(unit, text_);
    }
  }
  text_.push_back('"');
  return exact;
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
