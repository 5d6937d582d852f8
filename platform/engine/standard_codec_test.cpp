#include "platform/engine/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/standard_method_codec.h"
#include "platform/engine/wire_format.h"

namespace platform {
namespace {

using common::Json;

Json roundTrip(const Json& value) {
  auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
  EXPECT_TRUE(decoded) << decoded.error;
  return decoded.value.value_or(Json("<failed>"));
}

TEST(StandardCodecTest, RoundTripsEveryValueKindIncludingEdgeSizes) {
  const std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
  const std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
  Json map = Json::object();
  for (int i = 0; i < 300; ++i) map["k" + std::to_string(i)] = i;
  const Json cases[] = {
      nullptr, true, false, 0, -1, i32max, i32min, i32max + 1, i32min - 1,
      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
      0.0, -0.0, 3.0, 1e300, std::numeric_limits<double>::denorm_min(),
      "", "é漢😀", std::string(253, 'a'), std::string(254, 'b'), std::string(65535, 'c'), std::string(65536, 'd'),
      Json::binary({}), Json::binary(std::vector<std::uint8_t>(70000, 7)),
      Json::array(), Json::array({1, "two", 3.5, nullptr, Json::array({Json::object()})}),
      Json::object(), map, Json{{"z", 1}, {"a", 2}, {"m", {{"nested", true}}}},
  };
  for (const Json& value : cases) {
    const Json back = roundTrip(value);
    EXPECT_EQ(back, value) << value.dump().substr(0, 80);
    EXPECT_EQ(back.type(), value.type()) << value.dump().substr(0, 80);
    // Calls and envelopes frame each part by this size, written before the part is encoded.
    EXPECT_EQ(StandardMessageCodec::encodedSize(value), StandardMessageCodec::encode(value).size()) << value.dump().substr(0, 80);
    auto call = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall({"m", value}));
    ASSERT_TRUE(call) << call.error().message.toStdString();
    EXPECT_EQ(call->arguments, value) << value.dump().substr(0, 80);
  }
  for (const std::uint64_t u : {std::uint64_t(0), std::uint64_t(std::numeric_limits<std::int32_t>::max()),
                                std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1, std::uint64_t(1) << 40}) {
    EXPECT_EQ(StandardMessageCodec::encodedSize(Json(u)), StandardMessageCodec::encode(Json(u)).size()) << u;
    EXPECT_EQ(roundTrip(Json(u)), Json(u)) << u;
  }
}

TEST(StandardCodecTest, KeepsIntegersApartFromDoublesAndMapKeyOrder) {
  EXPECT_TRUE(roundTrip(3).is_number_integer());
  EXPECT_TRUE(roundTrip(3.0).is_number_float());
  EXPECT_TRUE(roundTrip(Json(std::uint64_t{7})).is_number_integer());
  const Json ordered = {{"z", 1}, {"a", 2}, {"m", 3}};
  EXPECT_EQ(roundTrip(ordered).dump(), R"({"z":1,"a":2,"m":3})");
  EXPECT_TRUE(std::isnan(roundTrip(std::nan("")).get<double>()));
}

TEST(StandardCodecTest, RepeatedMapKeyKeepsItsFirstPlaceAndLastValue) {
  const QByteArray bytes("\x0d\x03\x07\x01k\x03\x01\x00\x00\x00\x07\x01j\x00\x07\x01k\x01", 18);
  auto r = StandardMessageCodec::decode(bytes);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.value->dump(), R"({"k":true,"j":null})");
}

TEST(StandardCodecTest, RefusesValuesWithoutAChannelForm) {
  EXPECT_THROW(StandardMessageCodec::encode(Json(std::numeric_limits<std::uint64_t>::max())), CodecError);
}

TEST(StandardCodecTest, DecodesTypedNumberListsAsArrays) {
  QByteArray bytes;
  wire::Writer w(bytes);
  w.tag(wire::Tag::List);
  w.size(4);
  w.tag(wire::Tag::Int32List);
  w.size(2);
  w.scalar<std::int32_t>(-5);
  w.scalar<std::int32_t>(6);
  w.tag(wire::Tag::Int64List);
  w.size(1);
  w.scalar<std::int64_t>(1LL << 50);
  w.tag(wire::Tag::Float32List);
  w.size(1);
  w.scalar<float>(0.5f);
  w.tag(wire::Tag::Float64List);
  w.size(1);
  w.scalar<double>(2.0);
  auto decoded = StandardMessageCodec::decode(bytes);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(*decoded.value, Json::parse("[[-5,6],[1125899906842624],[0.5],[2.0]]"));
  EXPECT_TRUE((*decoded.value)[3][0].is_number_float());
}

TEST(StandardCodecTest, RejectsTruncatedAndMalformedInputWithAReason) {
  const QByteArray valid = StandardMessageCodec::encode(Json{{"name", "value"}, {"list", {1, 2, 3}}, {"d", 1.5}});
  for (qsizetype cut = 0; cut < valid.size(); ++cut) {
    auto r = StandardMessageCodec::decode(QByteArrayView(valid).first(cut));
    EXPECT_FALSE(r) << "prefix of " << cut << " bytes decoded";
    EXPECT_FALSE(r.error.empty());
  }
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown tag", QByteArray("\x63", 1), "unknown type tag 99"},
      {"trailing bytes", QByteArray("\x00\x00", 2), "unexpected bytes"},
      {"huge list count", QByteArray("\x0c\xff\xff\xff\xff\x7f", 6), "exceeds the remaining"},
      {"huge byte list", QByteArray("\x08\xff\x00\x00\x00\x10", 6), "exceeds the remaining"},
      {"huge float64 list", QByteArray("\x0b\x02\x00\x00\x00\x00\x00\x00\x00\x00", 10), "exceeds the remaining"},
      {"non-text map key", QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8), "map key is not a string"},
      {"invalid UTF-8", QByteArray("\x07\x02\xc3\x28", 4), "UTF-8"},
      {"surrogate in UTF-8", QByteArray("\x07\x03\xed\xa0\x80", 5), "UTF-8"},
  };
  for (const auto& c : cases) {
    auto r = StandardMessageCodec::decode(c.bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
  }
  QByteArray nested;
  for (int i = 0; i <= StandardMessageCodec::kMaxDepth + 1; ++i) nested.append("\x0c\x01", 2);
  nested.append('\x00');
  auto r = StandardMessageCodec::decode(nested);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("nesting"), std::string::npos) << r.error;
}

TEST(StandardMethodCodecTest, CallsAndEnvelopesRoundTrip) {
  auto call = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall({"doIt", {{"n", 1}}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "doIt");
  EXPECT_EQ(call->arguments, (Json{{"n", 1}}));

  auto ok = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(Json::array({1, 2})));
  ASSERT_TRUE(ok.isSuccess());
  EXPECT_EQ(ok.value(), Json::array({1, 2}));

  auto err = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope({"CODE", "msg", {{"d", true}}}));
  ASSERT_TRUE(err.isError());
  EXPECT_EQ(err.error().code, "CODE");
  EXPECT_EQ(err.error().message, "msg");
  EXPECT_EQ(err.error().details, (Json{{"d", true}}));

  auto noMessage = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope({"CODE", QString(), nullptr}));
  ASSERT_TRUE(noMessage.isError());
  EXPECT_TRUE(noMessage.error().message.isNull());

  EXPECT_TRUE(StandardMethodCodec::decodeEnvelope({}).isNotImplemented());
}

TEST(StandardMethodCodecTest, MalformedCallsAndRepliesNeverPassAsSuccess) {
  const auto notAString = StandardMethodCodec::decodeMethodCall(QByteArray("\x01\x00", 2));
  ASSERT_FALSE(notAString);
  EXPECT_EQ(notAString.error().code, "MALFORMED_CALL");
  EXPECT_TRUE(notAString.error().message.contains("method name is not a string")) << notAString.error().message.toStdString();
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(QByteArray("\x05", 1)));

  const QByteArray good = StandardMethodCodec::encodeErrorEnvelope({"CODE", "m", nullptr});
  for (qsizetype cut = 1; cut < good.size(); ++cut) {
    auto r = StandardMethodCodec::decodeEnvelope(QByteArrayView(good).first(cut));
    ASSERT_TRUE(r.isError()) << cut;
    EXPECT_EQ(r.error().code, "MALFORMED_REPLY") << cut;
  }
  EXPECT_EQ(StandardMethodCodec::decodeEnvelope(QByteArray("\x07", 1)).error().code, "MALFORMED_REPLY");
}

}  // namespace
}  // namespace platform
