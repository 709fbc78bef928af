#include "platform/error.h"

#include <utility>

#include "platform/text.h"

namespace morwick {

Exception::Exception(std::u16string message)
    : message_(std::move(message)), narrow_(platform::ToUtf8(message_)) {}

// Rethrowing is the one way to learn the type of what is in flight; with
// nothing in flight, "throw;" would end the program instead.
std::u16string CurrentExceptionMessage(std::u16string_view unknown) {
  if (std::current_exception() == nullptr) return std::u16string(unknown);
  try {
    throw;
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return platform::FromUtf8(error.what());
  } catch (...) {
    return std::u16string(unknown);
  }
}

}  // namespace morwick
