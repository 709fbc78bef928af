// printf-style filling of a format text with a typed list of values, as the
// log records and the runs' messages use it ("[%s] >> [%s]", "%d건 변형처리",
// "%-20.20s").
//
// Directive syntax: "%" [index ":"] ["-"] [width] ["." precision] type, where
// width and precision are digits or "*" (taken from the next argument), and
// type is one of d u e f g n m p s x (upper or lower case); "%%" gives "%".
// Widths and precisions count UTF-16 code units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morwick {

// One argument of a format: text, an integer or a floating-point number.
// Text is copied in, unless it is borrowed (Borrowed): then the caller keeps
// the string alive and unchanged for as long as the argument is used.
class FormatArg {
 public:
  FormatArg(std::u16string text) : value_(std::move(text)) {}
  FormatArg(std::u16string_view text) : value_(std::u16string(text)) {}
  FormatArg(const char16_t* text) : value_(std::u16string(text)) {}
  FormatArg(int number) : value_(static_cast<std::int64_t>(number)) {}
  FormatArg(long number) : value_(static_cast<std::int64_t>(number)) {}
  FormatArg(long long number) : value_(static_cast<std::int64_t>(number)) {}
  FormatArg(unsigned number) : value_(static_cast<std::int64_t>(number)) {}
  FormatArg(double number) : value_(number) {}

  // For the records written for every file, whose arguments are strings the
  // caller holds anyway: no copy is made.
  static FormatArg Borrowed(const std::u16string& text) { return FormatArg(&text); }

  using Value = std::variant<std::u16string, std::int64_t, double, const std::u16string*>;
  const Value& value() const { return value_; }
  // The text, owned or borrowed; null for a number.
  const std::u16string* text() const {
    if (const auto* owned = std::get_if<std::u16string>(&value_)) return owned;
    if (const auto* borrowed = std::get_if<const std::u16string*>(&value_)) return *borrowed;
    return nullptr;
  }

 private:
  explicit FormatArg(const std::u16string* borrowed) : value_(borrowed) {}

  Value value_;
};

using FormatArgs = std::vector<FormatArg>;

// The arguments of one filling, where the caller holds them: a FormatArgs,
// or a braced list at the call ({path, count}), which costs no allocation
// (with Borrowed texts, no copy either). A view: it lives no longer than
// what it views, which for a braced list is the call's full expression.
class FormatArgList {
 public:
  FormatArgList() = default;
  FormatArgList(const FormatArgs& args) : args_(args) {}
  FormatArgList(std::initializer_list<FormatArg> args) : args_(args.begin(), args.size()) {}

  std::size_t size() const { return args_.size(); }
  const FormatArg& operator[](std::size_t index) const { return args_[index]; }

 private:
  std::span<const FormatArg> args_;
};

// Fills `format` with `args` in order. Throws morwick::Exception with a
// message naming the fault when a directive does not fit its argument, an
// argument is missing, or a directive is malformed:
//   Format '%d' invalid or incompatible with argument
//   No argument for format '%s'
//   Format '%q' invalid: unknown directive type   (also: "the text ends
//   inside the directive", "index missing before ':'", "number too large")
std::u16string FormatText(std::u16string_view format, FormatArgList args);
// The same appended to `out`, for callers that keep a buffer from text to
// text: once it has grown, a filling costs no allocation. On a throw, `out`
// holds what it held before.
void FormatInto(std::u16string_view format, FormatArgList args, std::u16string& out);

}  // namespace morwick
