// FormatText: a small printf-style formatter over UTF-16 text.
//
// Each directive is parsed whole first (so that an error message can quote
// it), then its "*" values and its own argument are taken in order: index,
// width, precision, value. Numbers are produced as ASCII and widened. What
// a directive gives is appended to the output in place, padding included.
//
// A log record is filled for every file a run handles, nearly always with a
// bare "%s" and a text argument: that directive is appended at once, with
// no parsing; it gives what the full way gives, and any fault (no argument,
// one that is no text) still goes the full way, which names it.
//
// Choices where the directive syntax leaves room:
// - x and p print upper-case digits; u, x and p show a negative integer as
//   its 64-bit two's complement.
// - f, e, g, n, m accept only floating-point arguments and d, u, x, p only
//   integers, s only text; anything else is an incompatible argument.
// - A negative "*" width means left alignment; a negative "*" precision
//   counts as none.
// - A float that rounds to zero prints without a minus sign. Not-a-number
//   and infinities print as "NAN", "INF" and "-INF".
// - n and m group the integer digits by three with ","; m is n with the
//   same default of two decimals and no currency symbol (the core knows no
//   locale).
#include "log/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "platform/error.h"

namespace morwick {
namespace {

constexpr int kDefaultFixedDecimals = 2;
constexpr int kDefaultSignificantDigits = 15;
constexpr int kMinExponentDigits = 3;
// Fixed notation is used by "g" down to this decimal exponent (0.00001).
constexpr int kSmallestFixedExponent = -5;

// A number written in the directive: absent, literal, or "*".
struct DirectiveNumber {
  bool present = false;
  bool star = false;
  long long literal = 0;
};

struct Directive {
  std::u16string_view text;  // from "%" to the type, for messages
  DirectiveNumber index;
  bool left = false;
  DirectiveNumber width;
  bool has_precision = false;
  DirectiveNumber precision;
  char16_t type = 0;  // lower case
};

[[noreturn]] void Fail(std::u16string_view before, std::u16string_view text,
                       std::u16string_view after) {
  std::u16string message(before);
  message += text;
  message += after;
  throw Exception(std::move(message));
}

[[noreturn]] void Incompatible(const Directive& d) {
  Fail(u"Format '", d.text, u"' invalid or incompatible with argument");
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t ToLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

bool IsKnownType(char16_t type) {
  return std::u16string_view(u"duefgnmpsx").find(type) != std::u16string_view::npos;
}

// Hex digits of `value`, upper case, at least one.
std::string Hex(unsigned long long value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string digits(buffer, result.ptr);
  for (char& c : digits) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return digits;
}

std::string Decimal(unsigned long long value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ZeroPadded(std::string digits, int min_digits) {
  if (static_cast<long long>(digits.size()) < min_digits) {
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  }
  return digits;
}

// std::to_chars for a double with an explicit precision, growing the buffer
// for very long fixed expansions.
std::string ToChars(double value, std::chars_format style, int precision) {
  std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
  for (;;) {
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
    if (result.ec == std::errc()) {
      buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// "-0.00" and "-0E+000" lose their sign: the value shown is zero.
std::string DropSignOfZero(std::string text) {
  if (!text.empty() && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == text.find_first_of("Ee", 1)) {
    text.erase(0, 1);
  }
  return text;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string Fixed(double value, int decimals) {
  return DropSignOfZero(ToChars(value, std::chars_format::fixed, decimals));
}

// "d.ddd" with `digits` significant digits and the exponent split off.
struct Scientific {
  std::string mantissa;  // sign included
  int exponent = 0;
};

Scientific ToScientific(double value, int digits) {
  std::string text = ToChars(value, std::chars_format::scientific, digits - 1);
  std::size_t e = text.find('e');
  Scientific result;
  result.mantissa = text.substr(0, e);
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  result.exponent);
  return result;
}

std::string Exponent(int exponent, int min_digits, bool always_sign) {
  std::string text = exponent < 0 ? "-" : (always_sign ? "+" : "");
  unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  return text + ZeroPadded(Decimal(magnitude), min_digits);
}

std::string TrimZeros(std::string number) {
  if (number.find('.') == std::string::npos) return number;
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') number.pop_back();
  return number;
}

// "e": `digits` significant digits, exponent with sign and three digits.
std::string Exponential(double value, int digits) {
  Scientific s = ToScientific(value, digits);
  return DropSignOfZero(s.mantissa + "E" + Exponent(s.exponent, kMinExponentDigits, true));
}

// "g": the shorter of fixed and scientific, without trailing zeros.
std::string General(double value, int digits) {
  if (value == 0) return "0";
  Scientific s = ToScientific(value, digits);
  if (s.exponent < digits && s.exponent >= kSmallestFixedExponent) {
    return TrimZeros(Fixed(value, digits - 1 - s.exponent));
  }
  return TrimZeros(s.mantissa) + "E" + Exponent(s.exponent, 1, false);
}

// "n", "m": fixed with the integer digits grouped by three.
std::string Grouped(double value, int decimals) {
  std::string text = Fixed(value, decimals);
  std::size_t first = (text[0] == '-') ? 1 : 0;
  std::size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (std::size_t i = end; i > first + 3; i -= 3) text.insert(i - 3, 1, ',');
  return text;
}

class Formatter {
 public:
  Formatter(std::u16string_view format, FormatArgList args, std::u16string& out)
      : format_(format), args_(args), out_(out) {}

  void Run() {
    const std::size_t start = out_.size();
    try {
      while (pos_ < format_.size()) {
        std::size_t percent = format_.find(u'%', pos_);
        if (percent == std::u16string_view::npos) percent = format_.size();
        out_.append(format_.substr(pos_, percent - pos_));
        pos_ = percent;
        if (pos_ < format_.size()) HandleDirective();
      }
    } catch (...) {
      out_.resize(start);
      throw;
    }
  }

 private:
  void HandleDirective() {
    std::size_t start = pos_++;
    const char16_t next = Peek();
    if (next == u'%') {
      out_.push_back(u'%');
      ++pos_;
      return;
    }
    if ((next == u's' || next == u'S') && next_arg_ < args_.size()) {
      if (const std::u16string* text = args_[next_arg_].text()) {
        out_.append(*text);
        ++next_arg_;
        ++pos_;
        return;
      }
    }
    Directive d = Parse(start);
    Emit(d);
  }

  Directive Parse(std::size_t start) {
    Directive d;
    DirectiveNumber first = Number(start);
    if (Peek() == u':') {
      if (!first.present) Malformed(start, pos_ + 1, u"' invalid: index missing before ':'");
      d.index = first;
      ++pos_;
      first = DirectiveNumber();
    }
    if (!first.present && Peek() == u'-') {
      d.left = true;
      ++pos_;
    }
    d.width = first.present ? first : Number(start);
    if (Peek() == u'.') {
      ++pos_;
      d.has_precision = true;
      d.precision = Number(start);
    }
    if (pos_ >= format_.size()) {
      Malformed(start, pos_, u"' invalid: the text ends inside the directive");
    }
    d.type = ToLower(format_[pos_++]);
    d.text = format_.substr(start, pos_ - start);
    if (!IsKnownType(d.type)) Fail(u"Format '", d.text, u"' invalid: unknown directive type");
    return d;
  }

  char16_t Peek() const { return pos_ < format_.size() ? format_[pos_] : u'\0'; }

  // Quotes the directive from its "%" up to `end` (exclusive).
  [[noreturn]] void Malformed(std::size_t start, std::size_t end, std::u16string_view why) const {
    Fail(u"Format '", format_.substr(start, end - start), why);
  }

  // Digits or "*" at the current position; absent when neither is there.
  DirectiveNumber Number(std::size_t start) {
    DirectiveNumber number;
    if (Peek() == u'*') {
      number.present = number.star = true;
      ++pos_;
      return number;
    }
    while (IsDigit(Peek())) {
      number.present = true;
      number.literal = number.literal * 10 + (format_[pos_++] - u'0');
      if (number.literal > INT_MAX) Malformed(start, pos_, u"' invalid: number too large");
    }
    return number;
  }

  const FormatArg& NextArg(const Directive& d) {
    if (next_arg_ >= args_.size()) Fail(u"No argument for format '", d.text, u"'");
    return args_[next_arg_++];
  }

  std::int64_t NextInteger(const Directive& d) {
    const auto* number = std::get_if<std::int64_t>(&NextArg(d).value());
    if (number == nullptr) Incompatible(d);
    return *number;
  }

  // The value of a "*" or literal number; nothing when absent.
  std::optional<long long> Resolve(const DirectiveNumber& number, const Directive& d) {
    if (!number.present) return std::nullopt;
    if (!number.star) return number.literal;
    std::int64_t value = NextInteger(d);
    if (value > INT_MAX || value < -INT_MAX) Incompatible(d);
    return value;
  }

  void Emit(const Directive& d) {
    if (auto index = Resolve(d.index, d)) {
      if (*index < 0) Incompatible(d);
      next_arg_ = static_cast<std::size_t>(*index);
    }
    bool left = d.left;
    long long width = 0;
    if (auto w = Resolve(d.width, d)) {
      if (*w < 0) left = true;
      width = *w < 0 ? -*w : *w;
    }
    std::optional<long long> precision = Resolve(d.precision, d);
    if (!d.has_precision || (precision && *precision < 0)) precision.reset();
    if (d.has_precision && !d.precision.present) precision = 0;

    const std::size_t at = out_.size();
    Put(d, NextArg(d), precision);
    const std::size_t shown = out_.size() - at;
    if (static_cast<long long>(shown) < width) {
      const std::size_t pad = static_cast<std::size_t>(width) - shown;
      out_.insert(left ? out_.size() : at, pad, u' ');
    }
  }

  // Appends what `argument` gives for `d`, before any padding.
  void Put(const Directive& d, const FormatArg& argument, std::optional<long long> precision) {
    const FormatArg::Value& arg = argument.value();
    if (d.type == u's') {
      const std::u16string* text = argument.text();
      if (text == nullptr) Incompatible(d);
      std::u16string_view shown = *text;
      if (precision && static_cast<std::size_t>(*precision) < shown.size()) {
        shown = shown.substr(0, static_cast<std::size_t>(*precision));
      }
      out_.append(shown);
      return;
    }
    std::string ascii;
    if (const auto* integer = std::get_if<std::int64_t>(&arg)) {
      ascii = Integer(d, *integer, precision);
    } else if (const auto* real = std::get_if<double>(&arg)) {
      ascii = Float(d, *real, precision);
    } else {
      Incompatible(d);
    }
    out_.append(ascii.begin(), ascii.end());
  }

  static std::string Integer(const Directive& d, std::int64_t value,
                             std::optional<long long> precision) {
    int min_digits = precision ? static_cast<int>(*precision) : 0;
    auto as_unsigned = static_cast<unsigned long long>(value);
    switch (d.type) {
      case u'd': {
        unsigned long long magnitude = value < 0 ? 0 - as_unsigned : as_unsigned;
        std::string digits = ZeroPadded(Decimal(magnitude), min_digits);
        // insert() rather than "-" + digits, which GCC 12 warns about wrongly
        // (-Wrestrict) once it is inlined.
        if (value < 0) digits.insert(digits.begin(), '-');
        return digits;
      }
      case u'u':
        return ZeroPadded(Decimal(as_unsigned), min_digits);
      case u'x':
        return ZeroPadded(Hex(as_unsigned), min_digits);
      case u'p':
        return ZeroPadded(Hex(as_unsigned), static_cast<int>(2 * sizeof(void*)));
      default:
        Incompatible(d);
    }
  }

  static std::string Float(const Directive& d, double value, std::optional<long long> precision) {
    if (std::u16string_view(u"efgnm").find(d.type) == std::u16string_view::npos) Incompatible(d);
    if (!std::isfinite(value)) return NonFinite(value);
    int given = precision ? static_cast<int>(*precision) : -1;
    switch (d.type) {
      case u'f':
        return Fixed(value, given < 0 ? kDefaultFixedDecimals : given);
      case u'n':
      case u'm':
        return Grouped(value, given < 0 ? kDefaultFixedDecimals : given);
      case u'e':
        return Exponential(value, given < 0 ? kDefaultSignificantDigits : std::max(given, 1));
      default:
        return General(value, given < 0 ? kDefaultSignificantDigits : std::max(given, 1));
    }
  }

  std::u16string_view format_;
  FormatArgList args_;
  std::u16string& out_;
  std::size_t pos_ = 0;
  std::size_t next_arg_ = 0;
};

}  // namespace

std::u16string FormatText(std::u16string_view format, FormatArgList args) {
  std::u16string text;
  FormatInto(format, args, text);
  return text;
}

void FormatInto(std::u16string_view format, FormatArgList args, std::u16string& out) {
  Formatter(format, args, out).Run();
}

}  // namespace morwick
