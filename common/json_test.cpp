#include "common/json.h"

#include "common/expected.h"
#include "common/json_depth.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(WriteJson, NumbersAndLayout) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(3), "3"},
      {Json(-7), "-7"},
      {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Json(3.0), "3.0"},
      {Json(-0.0), "-0.0"},
      {Json(0.5), "0.5"},
      {Json(0.1 + 0.2), "0.30000000000000004"},
      {Json(1e20), "100000000000000000000.0"},
      {Json(1e21), "1e+21"},
      {Json(1.5e-7), "1.5e-7"},
      {Json(0.000001), "0.000001"},
      {Json(123.456), "123.456"},
      {Json("a\"b\n\u00e9"), "\"a\\\"b\\n\u00e9\""},
      {Json("plain \u00e9 \U0001F600 / text"), "\"plain \u00e9 \U0001F600 / text\""},
      {Json("tab\there\\ \x01"), "\"tab\\there\\\\ \\u0001\""},
      {Json::array({1, 2.0, nullptr, true}), "[1,2.0,null,true]"},
  };
  for (const auto& c : cases) EXPECT_EQ(writeJson(c.value), c.text) << c.text;
}

TEST(WriteJson, KeepsKeyOrderAsBuilt) {
  Json object;
  object["zeta"] = 1;
  object["alpha"] = Json::object({{"b", 1}, {"a", 2}});
  object["mid"] = "x";
  EXPECT_EQ(writeJson(object), R"({"zeta":1,"alpha":{"b":1,"a":2},"mid":"x"})");
}

TEST(WriteJson, RefusesValuesWithoutJsonForm) {
  EXPECT_THROW(writeJson(Json(std::nan(""))), JsonWriteError);
  EXPECT_THROW(writeJson(Json::object({{"deep", Json::array({1, HUGE_VAL})}})), JsonWriteError);
  EXPECT_THROW(writeJson(Json(std::string("\xff"))), JsonWriteError);
  EXPECT_THROW(writeJson(Json::binary({1, 2})), JsonWriteError);
}

TEST(ParseJson, RoundTripsAndReportsErrors) {
  const auto parsed = parseJson(R"( {"b":3.0,"a":3,"c":[1,"x"]} )");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(writeJson(*parsed), R"({"b":3.0,"a":3,"c":[1,"x"]})");

  const auto refused = parseJsonOrError("{\"a\":1,}");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalidJson");
  EXPECT_FALSE(refused.error().message.isEmpty());
  EXPECT_FALSE(parseJson("{\"a\":1,}"));
  EXPECT_FALSE(parseJson("\"\xc3\x28\""));  // invalid UTF-8 inside a string
  EXPECT_FALSE(parseJson("1 2"));
  EXPECT_FALSE(parseJson(""));
}

TEST(ParseJson, RefusesNestingBeyondTheLimitWithoutCrashing) {
  const auto nested = [](int levels, char open, char close) {
    return std::string(std::size_t(levels), open) + std::string(std::size_t(levels), close);
  };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, '[', ']')));
  const auto tooDeep = parseJsonOrError(nested(kMaxJsonDepth + 1, '[', ']'));
  ASSERT_FALSE(tooDeep);
  EXPECT_EQ(tooDeep.error().code, "jsonTooDeep");
  EXPECT_EQ(tooDeep.error().message, "nested deeper than 256 levels at byte 256");
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, '[', ']')));
  EXPECT_FALSE(parseJson(nested(1'000'000, '[', ']')));  // overflowed the stack before the limit
  std::string objects;
  for (int i = 0; i < 300; ++i) objects += "{\"a\":";
  EXPECT_FALSE(parseJson(objects + "1" + std::string(300, '}')));
  // Brackets inside strings, escaped quotes included, are text, not nesting.
  const auto text = parseJson("[\"" + std::string(1000, '[') + "\\\"{\"]");
  ASSERT_TRUE(text);
  EXPECT_EQ((*text)[0].get<std::string>().size(), 1002u);
}

}  // namespace
}  // namespace common
