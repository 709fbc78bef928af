#include "platform/error.h"

#include <utility>

#include "platform/text.h"

namespace morwick {

Exception::Exception(std::u16string message)
    : message_(std::move(message)), narrow_(platform::ToUtf8(message_)) {}

}  // namespace morwick
