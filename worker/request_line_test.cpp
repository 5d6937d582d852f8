#include "worker/request_line.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace worker {
namespace {

std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  return data;
}

// Tensor texts come out decoded; the decoders' own faults are left to the operation.
TEST(RequestLine, DecodesTensorDataWhileReading) {
  const auto bytes = randomBytes(300, 1);
  const auto parsed =
      ParseRequestLine(R"({"inputs":[{"data_base64":")" + EncodeBase64(bytes) + R"("},{"data_base64":"QQ="}]})");
  ASSERT_TRUE(parsed.value.is_object());
  const auto& inputs = parsed.value["inputs"];
  EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(inputs[0]["data_base64"].get_binary()), bytes);
  EXPECT_EQ(inputs[1]["data_base64"], "QQ=");
  EXPECT_GE(parsed.base64DecodeMs, 0.0);

  std::vector<std::uint8_t> scratch;
  EXPECT_EQ(**TensorDataBytes(inputs[0], scratch), bytes);
  const auto undecodable = TensorDataBytes(inputs[1], scratch);
  EXPECT_FALSE(undecodable);
  EXPECT_EQ(testing::messageOf(undecodable), "base64 length is invalid.");
  EXPECT_TRUE(ParseRequestLine(std::string(300, '[') + std::string(300, ']')).value.is_discarded());
}

TEST(RequestLine, SerializesLikeTheLibraryWithBinaryAsBase64) {
  const auto bytes = randomBytes(100, 3);
  const Json value = {{"z", EncodeBase64(randomBytes(60, 5))}, {"a", {1, 2.0, -0.5, nullptr, true}},
                      {"nan", std::nan("")}, {"text", "caf\xc3\xa9 \"q\" \n"}, {"bad", "\xff"},
                      {"nested", {{"data_base64", EncodeBase64(bytes)}, {"dtype", "float32"}}}};
  EXPECT_EQ(SerializeLine(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
  Json binary = value;
  binary["nested"]["data_base64"] = Json::binary(bytes);
  EXPECT_EQ(SerializeLine(binary), SerializeLine(value));
  EXPECT_EQ(SerializeLine(Json::object()), "{}");
}

// Written in parts, a line is the same text: tensors of several pieces with a short last one, of
// exactly one piece, tiny and empty, beside plain members; no part is longer than a piece's text,
// and what follows the last tensor is left for the caller.
TEST(RequestLine, PartsJoinIntoTheWholeLine) {
  constexpr std::size_t kPiece = 3 << 18;
  const Json line = {{"a", Json::binary(randomBytes(2 * kPiece + 1001, 7))},
                     {"b", {{"shape", {1, 2}}, {"data_base64", Json::binary(randomBytes(kPiece, 8))}}},
                     {"c", Json::binary(randomBytes(5, 9))},
                     {"d", Json::binary({})},
                     {"e", "text"}};
  std::string scratch = "left over";
  std::string joined;
  std::size_t longest = 0;
  const LineSink sink = [&](std::string_view part) {
    joined += part;
    longest = std::max(longest, part.size());
  };
  SerializeLine(line, scratch, sink);
  EXPECT_EQ(scratch, R"(","e":"text"})");
  EXPECT_EQ(joined + scratch, SerializeLine(line));
  EXPECT_EQ(longest, std::size_t{1} << 20);
  joined.clear();
  SerializeLine(Json{{"type", "hello"}}, scratch, sink);
  EXPECT_EQ(joined, "");
  EXPECT_EQ(scratch, R"({"type":"hello"})");
}

}  // namespace
}  // namespace worker
