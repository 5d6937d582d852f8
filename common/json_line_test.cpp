#include "common/json_line.h"

#include "common/base64.h"

#include <gtest/gtest.h>

#include <random>

namespace common {
namespace {

using Json = nlohmann::json;

std::string longBase64(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::string text(base64::encodedSize(size), '\0');
  base64::encode(bytes.data(), size, text.data());
  return text;
}

std::optional<Json::binary_t> decodeText(std::string_view text) {
  Json::binary_t bytes;
  bytes.resize(base64::decodedCapacity(text.size()));
  std::size_t written = 0;
  if (base64::decode(text, bytes.data(), written) != base64::DecodeError::none) return std::nullopt;
  bytes.resize(written);
  return bytes;
}

// The binary values written back as the base64 text they came from.
Json asText(Json value) {
  if (value.is_binary()) {
    const auto& bytes = value.get_binary();
    std::string text(base64::encodedSize(bytes.size()), '\0');
    base64::encode(bytes.data(), bytes.size(), text.data());
    return text;
  }
  if (value.is_structured()) {
    for (auto& member : value) member = asText(member);
  }
  return value;
}

std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// Apart from the binary values, the result is exactly what the JSON library gives.
TEST(JsonLine, ParsesLikeTheLibrary) {
  const auto a = longBase64(300, 1);
  const auto b = longBase64(200, 2);
  const std::vector<std::string> lines = {
      R"({"type":"run","data_base64":")" + a + R"(","shape":[1]})",
      R"({"inputs":[{"data_base64":")" + a + R"("},{"data_base64":")" + b + R"("}],"x":"\u0041"})",
      R"({"k\"data_base64":")" + a + R"("})",
      R"({"request_id":"\u0000b64:0","data_base64":")" + a + R"("})",
      R"({"data_base64":")" + a + R"(-"})",
      R"({"data_base64":"QUJ\"D"})",
      R"({"data_base64":")" + a + R"(" trailing)",
      R"({"data_base64":")" + a + R"(" } )",
      R"({"data_base64":"short"})",
      R"({"data_base64":""})",
      R"({"data_base64":")" + a + R"(")",
      "{\"data_base64\":\"" + a + "\",\"bad\":\"\xff\"}",
      R"({"a":1} // comment)",
      R"([{"data_base64":")" + a + R"("}])",
      R"({"data_base64": ")" + a + R"("})",
  };
  for (const auto& line : lines) {
    const Json expected = Json::parse(line, nullptr, false, false);
    const Json actual = parseJsonLine<Json>(line, decodeText);
    ASSERT_EQ(actual.is_discarded(), expected.is_discarded()) << line.substr(0, 80);
    if (!expected.is_discarded()) {
      EXPECT_EQ(asText(actual), expected) << line.substr(0, 80);
    }
  }
  const Json parsed = parseJsonLine<Json>(lines[0], decodeText);
  EXPECT_TRUE(parsed["data_base64"].is_binary());
  EXPECT_TRUE(parseJsonLine<Json>(lines[2], decodeText)["k\"data_base64"].is_string());
}

TEST(JsonLine, TextsTheCallerDeclinesStayStrings) {
  const auto a = longBase64(90, 3);
  const Json parsed = parseJsonLine<Json>(R"({"data_base64":")" + a + R"("})",
                                          [](std::string_view) { return std::optional<Json::binary_t>(); });
  EXPECT_EQ(parsed["data_base64"], a);
}

// Deep input is refused before it can exhaust the stack of anything that walks the value.
TEST(JsonLine, RefusesNestingBeyondTheCap) {
  EXPECT_FALSE(parseJsonLine<Json>(nested(kJsonLineMaxDepth, "1"), decodeText).is_discarded());
  EXPECT_TRUE(parseJsonLine<Json>(nested(kJsonLineMaxDepth + 1, "1"), decodeText).is_discarded());
  EXPECT_TRUE(parseJsonLine<Json>(R"({"output_mode":)" + nested(22000, "") + "}", decodeText).is_discarded());
  const auto data = R"({"data_base64":")" + longBase64(30, 4) + R"(","x":)";
  EXPECT_TRUE(parseJsonLine<Json>(data + nested(58000, "") + "}", decodeText).is_discarded());
  EXPECT_FALSE(parseJsonLine<Json>(data + nested(kJsonLineMaxDepth - 1, "") + "}", decodeText).is_discarded());
}

// With limits, a line is refused for one text or key past the bound (escapes counted as written,
// an escaped quote inside the text), or for too many values; tensor texts never count.
TEST(JsonLine, RefusesLongTextsAndTooManyValuesWhenLimited) {
  const JsonLineLimits limits{12, 7};  // values and member names alike
  struct Case {
    const char* name;
    std::string line;
    bool refused;
  };
  const Case cases[] = {
      {"text at the bound", R"({"id":"123456789012"})", false},
      {"text past the bound", R"({"id":"1234567890123"})", true},
      {"key past the bound", R"({"1234567890123":1})", true},
      {"escaped quote inside", R"({"id":"12345\"678901"})", true},
      {"escaped backslash ends the text", R"({"id":"123\\","x":"1"})", false},
      {"text that never ends", R"({"id":"123456789)", true},
      {"seven values and names", R"({"a":[1,2],"b":3})", false},
      {"eight values and names", R"({"a":[1,2,3],"b":4})", true},
      {"a tensor text is no text", R"({"data_base64":")" + longBase64(300, 5) + R"("})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseJsonLine<Json>(c.line, decodeText, limits).is_discarded(), c.refused) << c.name;
    EXPECT_EQ(parseJsonLine<Json>(c.line, decodeText).is_discarded(), c.name == std::string("text that never ends"))
        << c.name << " without limits";
  }
}

}  // namespace
}  // namespace common
