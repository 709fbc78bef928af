// The survey's JSON writer over any text (the input's bytes as
// little-endian UTF-16 code units): the document parses under the tests'
// strict reader, and gives the text back as its UTF-8, every lone surrogate
// as U+FFFD, which String reports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/json.h"
#include "fuzz/fuzz_support.h"
#include "tests/json_reader.h"

namespace {

void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The UTF-8 the text should come back as; `lone` tells whether it held a
// lone surrogate.
std::string ExpectedUtf8(const std::u16string& text, bool& lone) {
  std::string out;
  lone = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      PutUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      PutUtf8(0xFFFD, out);
      lone = true;
    } else {
      PutUtf8(unit, out);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = morwick::fuzz::Utf16FromBytes(data, size);
  bool lone = false;
  const std::string expected = ExpectedUtf8(text, lone);

  // The text in each place the survey writes one: a member of an indented
  // object and an element of a one-line array.
  morwick::cli::JsonWriter writer;
  writer.BeginObject();
  writer.Key("path");
  const bool exact = writer.String(text);
  writer.Key("first");
  writer.BeginArray(morwick::cli::JsonWriter::Layout::kOneLine);
  writer.String(text);
  writer.Number(static_cast<long long>(size));
  writer.EndArray();
  writer.EndObject();
  const std::string document = writer.Finish();

  FUZZ_CHECK(exact == !lone);
  std::string error;
  const std::optional<morwick::testing::JsonValue> value =
      morwick::testing::ParseJson(document, &error);
  if (!value) {
    std::fprintf(stderr, "not JSON: %s\n%s", error.c_str(), document.c_str());
    FUZZ_CHECK(value.has_value());
  }
  FUZZ_CHECK((*value)["path"].type == morwick::testing::JsonValue::Type::kString);
  FUZZ_CHECK((*value)["path"].string == expected);
  FUZZ_CHECK((*value)["first"][std::size_t{0}].string == expected);
  FUZZ_CHECK((*value)["first"][std::size_t{1}].number == static_cast<double>(size));
  return 0;
}
