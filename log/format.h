// printf-style filling of a format text with a typed list of values, as the
// log records and the runs' messages use it ("[%s] >> [%s]", "%d건 변형처리",
// "%-20.20s").
//
// Directive syntax: "%" [index ":"] ["-"] [width] ["." precision] type, where
// width and precision are digits or "*" (taken from the next argument), and
// type is one of d u e f g n m p s x (upper or lower case); "%%" gives "%".
// Widths and precisions count UTF-16 code units.
#pragma once

#include <cstdint>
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

// Fills `format` with `args` in order. Throws morwick::Exception with a
// message naming the fault when a directive does not fit its argument, an
// argument is missing, or a directive is malformed:
//   Format '%d' invalid or incompatible with argument
//   No argument for format '%s'
//   Format '%q' invalid: unknown directive type   (also: "the text ends
//   inside the directive", "index missing before ':'", "number too large")
std::u16string FormatText(std::u16string_view format, const FormatArgs& args);

}  // namespace morwick
