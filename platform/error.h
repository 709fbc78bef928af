// The core's one exception type: what the window's event loop shows in its
// error box and what a run's per-file guard records. Failures that are
// outcomes (a move that did not happen) are return values, never this.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace morwick {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  // The message as UTF-16, exactly as it was raised.
  const std::u16string& Message() const noexcept { return message_; }
  // The message in the platform's narrow encoding, for std::exception users.
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  std::u16string message_;
  std::string narrow_;
};

// The message of the exception being handled, for the guards that turn
// whatever a piece of work raised into a record or an error box: an
// Exception's own message, another std::exception's what() read as UTF-8,
// and `unknown` for anything else that was thrown (or when no exception is
// being handled). Meant to be called inside a catch block; throws nothing
// but std::bad_alloc.
std::u16string CurrentExceptionMessage(std::u16string_view unknown = u"Unknown exception");

}  // namespace morwick
