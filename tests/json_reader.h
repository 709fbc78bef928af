// A strict JSON reader (RFC 8259) for the tests: what the tool prints as
// JSON must parse under it. It refuses what a lenient parser lets through
// and a strict one does not: bytes that are not UTF-8, raw control
// characters in a string, a \u escape of a lone surrogate, a duplicate key,
// a trailing comma, anything after the value. Strings come out as UTF-8.
// Not thread-safe per value; values are plain data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morwick::testing {

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;  // an array's
  // An object's, in order. JsonMember is defined below: clang with
  // libstdc++ refuses a std::pair that holds JsonValue inside its own
  // definition.
  std::vector<JsonMember> members;

  bool Has(std::string_view key) const;
  // The member `key` of an object; throws std::out_of_range when there is
  // none (a test that reaches it fails, naming the key).
  const JsonValue& operator[](std::string_view key) const;
  // The element at `index` of an array; throws std::out_of_range beyond it.
  const JsonValue& operator[](std::size_t index) const;
  // The names of an object's members, in order.
  std::vector<std::string> Keys() const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// The value `text` holds; nothing when it is no valid JSON text, and then
// `error` (when given) says what is wrong and at which byte.

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace morwick::testing
