#include "worker/tensor_wire.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace worker {
namespace {

TEST(Base64, RoundTripsEveryLength) {
  std::mt19937 random(3);
  for (std::size_t size = 0; size < 70; ++size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto text = EncodeBase64(bytes);
    EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
    std::vector<std::uint8_t> decoded{1, 2, 3};
    const auto done = DecodeBase64(text, decoded);
    ASSERT_TRUE(done) << text << ": " << testing::messageOf(done);
    EXPECT_EQ(decoded, bytes);
  }
}

TEST(Base64, KnownTexts) {
  EXPECT_EQ(EncodeBase64({}), "");
  EXPECT_EQ(EncodeBase64({'f'}), "Zg==");
  EXPECT_EQ(EncodeBase64({'f', 'o'}), "Zm8=");
  EXPECT_EQ(EncodeBase64({'f', 'o', 'o'}), "Zm9v");
  EXPECT_EQ(EncodeBase64({0xfb, 0xff}), "+/8=");
}

TEST(Base64, RefusesMalformedText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Zm9", "base64 length is invalid."},
      {"Zm9vY", "base64 length is invalid."},
      {"=Zm9", "base64 data is invalid."},
      {"Z=m9", "base64 data is invalid."},
      {"Zm 9", "base64 data is invalid."},
      {"Zm9v\nZm9v", "base64 length is invalid."},
      {"Zm\n9", "base64 data is invalid."},
      {"Zm-_", "base64 data is invalid."},
      {"Zm8=Zm9v", "base64 padding is invalid."},
      {"Zg==Zm9v", "base64 padding is invalid."},
      {"Zm=v", "base64 padding is invalid."},
      {"Zm9\xff", "base64 data is invalid."},
  };
  for (const auto& [text, message] : cases) {
    std::vector<std::uint8_t> bytes;
    const auto done = DecodeBase64(text, bytes);
    EXPECT_FALSE(done) << text;
    EXPECT_EQ(testing::messageOf(done), message) << text;
  }
  // Low bits beyond the data are not tested.
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(DecodeBase64("Zh==", bytes));
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{'f'});
}

TEST(TensorShape, ReadsTheShapeKey) {
  struct Case {
    const char* json;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {R"({"shape":[1,0,3]})", ""},
      {R"({"shape":[]})", "shape must be a non-empty array."},
      {R"({})", "shape must be a non-empty array."},
      {R"({"shape":"2,3"})", "shape must be a non-empty array."},
      {R"({"shape":[2,-1]})", "shape dimensions must not be negative."},
      {R"({"shape":[2,1.0]})", "shape dimensions must be integers."},
      {R"({"shape":[2,true]})", "shape dimensions must be integers."},
      {R"({"shape":[9223372036854775808]})", "shape dimensions must not be negative."},
  };
  for (const auto& c : cases) {
    const auto dims = ParseTensorShape(Json::parse(c.json), "shape");
    EXPECT_EQ(dims.hasValue(), c.error.empty()) << c.json;
    EXPECT_EQ(testing::messageOf(dims), c.error) << c.json;
  }
}

TEST(TensorByteCount, ChecksEveryOverflow) {
  struct Case {
    std::vector<std::int64_t> dims;
    std::size_t elementSize;
    std::uint64_t bytes;
    std::string error;
  };
  const std::int64_t big = std::int64_t{1} << 32;
  const std::vector<Case> cases = {
      {{2, 3}, 4, 24, ""},
      {{1, 5}, 8, 40, ""},
      {{1, 0, 3}, 4, 0, ""},
      {{}, 4, 0, "invalid tensor shape or element size."},
      {{2}, 0, 0, "invalid tensor shape or element size."},
      {{2, -1}, 4, 0, "tensor shape overflows size_t."},
      {{big, big}, 1, 0, "tensor shape overflows size_t."},
      {{std::int64_t{1} << 31, std::int64_t{1} << 31}, 4, 0, "tensor byte count overflows size_t."},
      {{0, big, big}, 4, 0, ""},
  };
  for (const auto& c : cases) {
    const auto bytes = TensorByteCount(c.dims, c.elementSize);
    EXPECT_EQ(bytes.hasValue(), c.error.empty());
    EXPECT_EQ(testing::messageOf(bytes), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(*bytes, c.bytes);
    }
  }
}

TEST(TensorDtype, KnowsThreeExactNames) {
  TensorDtype dtype;
  ASSERT_TRUE(ParseTensorDtype("float32", dtype));
  EXPECT_EQ(dtype.onnxType, 1);
  EXPECT_EQ(dtype.elementSize, 4u);
  ASSERT_TRUE(ParseTensorDtype("int64", dtype));
  EXPECT_EQ(dtype.elementSize, 8u);
  ASSERT_TRUE(ParseTensorDtype("bool", dtype));
  EXPECT_EQ(dtype.onnxType, 9);
  for (const char* name : {"Float32", "float", "float16", "int32", ""}) EXPECT_FALSE(ParseTensorDtype(name, dtype));
}

TEST(WireIntegers, SessionIdsAndDeadlines) {
  std::uint64_t id = 0;
  EXPECT_TRUE(ReadUInt64Field(Json::parse(R"({"id":18446744073709551615})"), "id", id));
  EXPECT_EQ(id, UINT64_MAX);
  EXPECT_TRUE(ReadUInt64Field(Json::parse(R"({"id":-1})"), "id", id));
  EXPECT_EQ(id, UINT64_MAX);
  for (const char* json : {R"({"id":2.0})", R"({"id":"2"})", R"({})", R"({"id":2e0})"}) {
    EXPECT_FALSE(ReadUInt64Field(Json::parse(json), "id", id)) << json;
  }
  const auto now = UnixTimeMs();
  EXPECT_TRUE(IsDeadlineExceeded({{"deadline_ms", now}}));
  EXPECT_TRUE(IsDeadlineExceeded({{"deadline_ms", 1}}));
  EXPECT_FALSE(IsDeadlineExceeded({{"deadline_ms", now + 60'000}}));
  EXPECT_FALSE(IsDeadlineExceeded({{"deadline_ms", 0}}));
  EXPECT_FALSE(IsDeadlineExceeded({{"deadline_ms", -5}}));
  EXPECT_FALSE(IsDeadlineExceeded({{"deadline_ms", 1.5}}));
  EXPECT_FALSE(IsDeadlineExceeded(Json::object()));
}

TEST(WirePacking, LittleEndianWords) {
  EXPECT_EQ(PackUInt64LittleEndian({0x0102030405060708ull}),
            (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(PackUInt32LittleEndian({0x01020304u, 5}), (std::vector<std::uint8_t>{4, 3, 2, 1, 5, 0, 0, 0}));
}

}  // namespace
}  // namespace worker
