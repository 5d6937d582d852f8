#include "worker/request_line.h"

#include <gtest/gtest.h>

#include <random>

namespace worker {
namespace {

std::string longBase64(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(bytes);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  return EncodeBase64(data);
}

// The fast path must give exactly what the JSON library gives.
TEST(RequestLine, ParsesLikeTheLibrary) {
  const auto a = longBase64(300, 1);
  const auto b = longBase64(200, 2);
  const std::vector<std::string> lines = {
      R"({"type":"run","data_base64":")" + a + R"(","shape":[1]})",
      R"({"inputs":[{"data_base64":")" + a + R"("},{"data_base64":")" + b + R"("}],"x":"\u0041"})",
      R"({"k\"data_base64":")" + a + R"("})",
      R"({"request_id":"\u0000b64:0","data_base64":")" + a + R"("})",
      R"({"data_base64":")" + a + R"(-"})",
      R"({"data_base64":")" + a + R"(" trailing)",
      R"({"data_base64":")" + a + R"(" } )",
      R"({"data_base64":"short"})",
      R"({"data_base64":")" + a + R"(")",
      "{\"data_base64\":\"" + a + "\",\"bad\":\"\xff\"}",
      R"({"a":1} // comment)",
      R"([{"data_base64":")" + a + R"("}])",
  };
  for (const auto& line : lines) {
    const Json expected = Json::parse(line, nullptr, false, false);
    const Json actual = ParseRequestLine(line);
    EXPECT_EQ(actual.is_discarded(), expected.is_discarded()) << line.substr(0, 80);
    if (!expected.is_discarded()) {
      EXPECT_EQ(actual, expected) << line.substr(0, 80);
    }
  }
}

TEST(RequestLine, SerializesLikeTheLibrary) {
  const Json value = {{"z", longBase64(100, 3)}, {"a", {1, 2.0, -0.5, nullptr, true}},
                      {"nan", std::nan("")}, {"text", "caf\xc3\xa9 \"q\" \n"}, {"bad", "\xff"},
                      {"nested", {{"data_base64", longBase64(90, 4)}, {"dtype", "float32"}}}};
  EXPECT_EQ(SerializeLine(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
  EXPECT_EQ(SerializeLine(Json::object()), "{}");
}

}  // namespace
}  // namespace worker
