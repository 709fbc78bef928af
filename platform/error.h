// The core's one exception type: what the window's event loop shows in its
// error box and what a run's per-file guard records. Failures that are
// outcomes (a move that did not happen) are return values, never this.
#pragma once

#include <exception>
#include <string>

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

}  // namespace morwick
