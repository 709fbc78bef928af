// A small JSON writer for the tool's reports: one document built in a
// string, two blanks of indent per level, keys in the order written.
//
// The output is UTF-8 and valid JSON for any text given: quotes,
// backslashes and control characters (U+0000..U+001F, U+007F) are escaped,
// everything else is written as itself. A lone surrogate (on POSIX the
// escape of a name byte that is not UTF-8, on Windows an unpaired unit of a
// name) has no place in a JSON string, not even as a \u escape that many
// parsers refuse; it is written as U+FFFD, and String says so, so that the
// caller can give the exact form beside it.
//
// The calls must make a well-formed document (a Key before each value in an
// object, none in an array); the writer does not check. Not thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morwick::cli {

class JsonWriter {
 public:
  // kOneLine keeps a small object or array on one line: {"a": 1, "b": 2}.
  enum class Layout { kIndented, kOneLine };

  void BeginObject(Layout layout = Layout::kIndented);
  void EndObject();
  void BeginArray(Layout layout = Layout::kIndented);
  void EndArray();
  // `key` is ASCII without characters that need escaping.
  void Key(std::string_view key);
  // Returns false when `text` held a lone surrogate, written as U+FFFD.
  bool String(std::u16string_view text);
  void Number(long long value);
  void Bool(bool value);

  // The document, ended by a line break.
  std::string Finish();

 private:
  // Before a value: the comma after the one before it and the line break
  // and indent of an array's element; nothing right after a key.
  void BeforeValue();
  void Open(char bracket, Layout layout);
  void Close(char bracket);
  void NewLine();

  struct Level {
    bool one_line = false;
    bool has_items = false;
  };
  std::string text_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace morwick::cli
