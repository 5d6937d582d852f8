#include "common/json_fields.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(JsonFields, ReadPresentMembersOfTheirTypeOnly) {
  const Json object = {{"name", "tolvane"}, {"count", 3}, {"on", true}, {"none", nullptr}};
  EXPECT_EQ(textOf(object, "name"), QStringLiteral("tolvane"));
  EXPECT_EQ(boolOf(object, "on"), true);
  for (const char* key : {"count", "on", "none", "missing"}) EXPECT_FALSE(textOf(object, key)) << key;
  for (const char* key : {"name", "count", "none", "missing"}) EXPECT_FALSE(boolOf(object, key)) << key;
  EXPECT_FALSE(textOf(Json::array({"name"}), "name"));
  EXPECT_FALSE(boolOf(Json("on"), "on"));
  EXPECT_EQ(textOf(Json{{"t", "\u4e2d\u6587"}}, "t"), QString::fromUtf8("\u4e2d\u6587"));
}

TEST(JsonFields, ReadLooseArgumentsOfToolCalls) {
  const Json args = Json::parse(
      R"({"t":"  x ","blank":"  ","n":12.9,"neg":-3.7,"s":" 42 ","hex":"0x10","frac":"4.5","bad":"12a","on":true,"textTrue":"true","one":1})");
  EXPECT_EQ(trimmedText(args, "t"), QString("x"));
  EXPECT_FALSE(trimmedText(args, "blank"));
  EXPECT_FALSE(trimmedText(args, "n"));
  EXPECT_EQ(looseIntegerOf(args, "n"), 12);
  EXPECT_EQ(looseIntegerOf(args, "neg"), -3);
  EXPECT_EQ(looseIntegerOf(args, "s"), 42);
  EXPECT_EQ(looseIntegerOf(args, "hex"), 16);
  EXPECT_FALSE(looseIntegerOf(args, "frac"));
  EXPECT_FALSE(looseIntegerOf(args, "bad"));
  EXPECT_FALSE(looseIntegerOf(args, "missing"));
  EXPECT_TRUE(isTrue(args, "on"));
  EXPECT_FALSE(isTrue(args, "textTrue"));
  EXPECT_FALSE(isTrue(args, "one"));
}

TEST(JsonFields, IntegersNeverComeFromDoubles) {
  const Json args = {{"a", 3}, {"b", 3.0}, {"c", "3"}, {"d", std::int64_t{1} << 40}, {"e", -5}};
  EXPECT_EQ(integerOf(args, "a").value_or(0), 3);
  EXPECT_EQ(integerOf(args, "b").value_or(0), 0);
  EXPECT_EQ(integerOf(args, "c").value_or(9), 9);
  EXPECT_EQ(integerOf(args, "d").value_or(0), std::int64_t{1} << 40);
  EXPECT_EQ(integerOf(args, "e").value_or(0), -5);
  EXPECT_EQ(integerOf(args, "missing").value_or(7), 7);
  EXPECT_EQ(integerOf(Json::array({1}), "a").value_or(0), 0);
  EXPECT_EQ(integerOf(nullptr, "a").value_or(0), 0);
  EXPECT_DOUBLE_EQ(numberOf(args, "a").value_or(0.0), 3.0);
  EXPECT_DOUBLE_EQ(numberOf(args, "b").value_or(0.0), 3.0);
  EXPECT_DOUBLE_EQ(numberOf(args, "c").value_or(1.5), 1.5);
  EXPECT_EQ(stringOf(args, "c").value_or(""), "3");
  EXPECT_EQ(stringOf(args, "a").value_or(""), "");
}

TEST(JsonReaders, TypedErrorsNameKeyAndExpectation) {
  const Json doc = *parseJson(R"({"i":3,"d":3.0,"big":4294967296,"s":"x","b":true,"o":{},"a":[],"n":null})");
  EXPECT_EQ(readInt64(doc, "i"), 3);
  EXPECT_EQ(readInt32(doc, "i"), 3);
  EXPECT_EQ(readDouble(doc, "i"), 3.0);  // an integer is a valid double
  EXPECT_EQ(readDouble(doc, "d"), 3.0);
  EXPECT_EQ(readString(doc, "s"), "x");
  EXPECT_TRUE(readBool(doc, "b"));
  EXPECT_TRUE(readObject(doc, "o").is_object());
  EXPECT_TRUE(readArray(doc, "a").is_array());

  try {
    readInt64(doc, "d");
    FAIL() << "3.0 read as an integer";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(e.key(), "d");
    EXPECT_EQ(e.expected(), "int64");
    EXPECT_EQ(e.found(), "double");
  }
  EXPECT_THROW(readInt32(doc, "big"), JsonTypeError);
  EXPECT_THROW(readInt64(doc, "missing"), JsonTypeError);
  EXPECT_THROW(readString(doc, "i"), JsonTypeError);
  EXPECT_THROW(readBool(doc, "n"), JsonTypeError);
  EXPECT_THROW(readInt64(Json::array(), "i"), JsonTypeError);
  EXPECT_THROW(readInt64(*parseJson("{\"u\":18446744073709551615}"), "u"), JsonTypeError);
}

TEST(JsonReaders, OptionalVariantsAllowAbsenceNotWrongTypes) {
  const Json doc = *parseJson(R"({"i":3,"d":3.5,"n":null})");
  EXPECT_EQ(readOptionalInt64(doc, "i"), 3);
  EXPECT_EQ(readOptionalInt64(doc, "missing"), std::nullopt);
  EXPECT_EQ(readOptionalInt64(doc, "n"), std::nullopt);
  EXPECT_EQ(readOptionalObject(doc, "missing"), nullptr);
  EXPECT_THROW(readOptionalInt32(doc, "d"), JsonTypeError);
  EXPECT_THROW(readOptionalString(doc, "i"), JsonTypeError);
  EXPECT_EQ(asInt64(Json::array({5})[0], "items[0]"), 5);
}

TEST(JsonFields, LookupsTellMissingFromNull) {
  const Json object = {{"a", 1}, {"none", nullptr}};
  EXPECT_EQ(memberOf(object, "a"), &object["a"]);
  EXPECT_EQ(memberOf(object, "none"), &object["none"]);
  EXPECT_EQ(memberOf(object, "missing"), nullptr);
  EXPECT_EQ(givenMemberOf(object, "a"), &object["a"]);
  EXPECT_EQ(givenMemberOf(object, "none"), nullptr);
  EXPECT_EQ(memberOrNull(object, "a"), Json(1));
  EXPECT_TRUE(memberOrNull(object, "missing").is_null());
  for (const Json& other : {Json::array({"a"}), Json("a"), Json()}) {
    EXPECT_EQ(memberOf(other, "a"), nullptr) << other.dump();
    EXPECT_TRUE(memberOrNull(other, "a").is_null()) << other.dump();
  }
  // The first member that is there, and the first that is there and not null.
  EXPECT_TRUE(firstMemberOf(object, {"none", "a"}).is_null());
  EXPECT_EQ(firstGivenMemberOf(object, {"none", "a"}), Json(1));
  EXPECT_EQ(firstMemberOf(object, {"missing", "a"}), Json(1));
  EXPECT_TRUE(firstGivenMemberOf(object, {"missing", "none"}).is_null());

  const JsonField field = fieldOf(object, "none");
  EXPECT_EQ(field.key, "none");
  EXPECT_EQ(field.keyText(), QStringLiteral("none"));
  EXPECT_EQ(field.value, &object["none"]);
  EXPECT_EQ(field.given(), nullptr);
  EXPECT_EQ(fieldOf(object, "a").given(), &object["a"]);
  EXPECT_EQ(fieldOf(object, "missing").value, nullptr);
}

TEST(JsonFields, ContainersOfTheirKindOnly) {
  const Json object = {{"list", Json::array({"a", 1, nullptr, "b"})}, {"map", {{"k", 1}}}, {"text", "a"}};
  EXPECT_EQ(arrayOf(object, "list"), &object["list"]);
  EXPECT_EQ(objectOf(object, "map"), &object["map"]);
  for (const char* key : {"map", "text", "missing"}) EXPECT_EQ(arrayOf(object, key), nullptr) << key;
  for (const char* key : {"list", "text", "missing"}) EXPECT_EQ(objectOf(object, key), nullptr) << key;
  EXPECT_EQ(textElements(object, "list"), (std::vector<QString>{"a", "b"}));
  for (const char* key : {"map", "text", "missing"}) EXPECT_TRUE(textElements(object, key).empty()) << key;
}

TEST(JsonFields, TextsByHowMuchTheyHold) {
  const Json object = {{"word", "x"}, {"padded", " x "}, {"blank", " \t"}, {"empty", ""}, {"number", 1}, {"none", nullptr}};
  struct Case {
    const char* key;
    std::optional<QString> text, nonEmpty, nonBlank, trimmed;
  };
  const std::optional<QString> no;
  const Case cases[] = {
      {"word", "x", "x", "x", "x"},         {"padded", " x ", " x ", " x ", "x"}, {"blank", " \t", " \t", no, no},
      {"empty", "", no, no, no},             {"number", no, no, no, no},           {"none", no, no, no, no},
      {"missing", no, no, no, no},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textOf(object, c.key), c.text) << c.key;
    EXPECT_EQ(nonEmptyText(object, c.key), c.nonEmpty) << c.key;
    EXPECT_EQ(nonBlankText(object, c.key), c.nonBlank) << c.key;
    EXPECT_EQ(trimmedText(object, c.key), c.trimmed) << c.key;
    EXPECT_EQ(stringOf(object, c.key), c.text ? std::optional<std::string>(c.text->toStdString()) : std::nullopt) << c.key;
    EXPECT_EQ(stringViewOf(object, c.key), stringOf(object, c.key)) << c.key;
  }
  EXPECT_EQ(nonBlankText(Json::array({"x"}), "0"), no);
}

TEST(JsonFields, TextOrJsonWritesOtherValues) {
  const Json object = {{"text", " a "}, {"number", 12}, {"real", 1.5}, {"map", {{"k", true}}}, {"none", nullptr}};
  EXPECT_EQ(textOrJson(object, "text"), QStringLiteral(" a "));
  EXPECT_EQ(textOrJson(object, "number"), QStringLiteral("12"));
  EXPECT_EQ(textOrJson(object, "real"), QStringLiteral("1.5"));
  EXPECT_EQ(textOrJson(object, "map"), QStringLiteral(R"({"k":true})"));
  EXPECT_EQ(textOrJson(object, "none"), QString());
  EXPECT_EQ(textOrJson(object, "missing"), QString());
}

TEST(JsonFields, FlagsAreTheLiteralTrueOnly) {
  const Json object = {{"on", true}, {"off", false}, {"one", 1}, {"text", "true"}, {"none", nullptr}};
  EXPECT_TRUE(isTrue(object, "on"));
  for (const char* key : {"off", "one", "text", "none", "missing"}) EXPECT_FALSE(isTrue(object, key)) << key;
  EXPECT_EQ(boolOf(object, "off"), false);
  EXPECT_FALSE(isTrue(Json::array({true}), "0"));
}

TEST(JsonFields, NumbersByKind) {
  const double infinity = std::numeric_limits<double>::infinity();
  const Json object = {{"int", -3},        {"whole", 3.0},   {"real", -3.7},     {"huge", 1e300},
                       {"inf", infinity},   {"text", "3"},    {"big", std::numeric_limits<std::uint64_t>::max()}};
  struct Case {
    const char* key;
    std::optional<double> number, finite;
    std::optional<std::int64_t> integer, truncated;
  };
  const Case cases[] = {
      {"int", -3.0, -3.0, -3, -3},
      {"whole", 3.0, 3.0, std::nullopt, 3},
      {"real", -3.7, -3.7, std::nullopt, -3},
      {"huge", 1e300, 1e300, std::nullopt, std::nullopt},
      {"inf", infinity, std::nullopt, std::nullopt, std::nullopt},
      {"text", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"big", 18446744073709551615.0, 18446744073709551615.0, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberOf(object, c.key), c.number) << c.key;
    EXPECT_EQ(finiteNumberOf(object, c.key), c.finite) << c.key;
    EXPECT_EQ(integerOf(object, c.key), c.integer) << c.key;
    EXPECT_EQ(truncatedIntegerOf(object, c.key), c.truncated) << c.key;
  }
  EXPECT_EQ(looseIntegerOf(object, "big"), std::nullopt);
  EXPECT_EQ(looseInteger(Json(" -0x1f ")), -31);
}

TEST(JsonFields, CheckedTextNamesTheKey) {
  const Json object = {{"s", "x"}, {"n", 1}};
  EXPECT_EQ(readText(object, "s"), QStringLiteral("x"));
  try {
    readText(object, "n");
    FAIL() << "a number read as text";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(e.key(), "n");
    EXPECT_EQ(e.expected(), "string");
  }
}

}  // namespace
}  // namespace common
