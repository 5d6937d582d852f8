#include "common/json_fields.h"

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

}  // namespace
}  // namespace common
