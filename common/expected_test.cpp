#include "common/expected.h"

#include <memory>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Expected, HoldsAValueOrAnError) {
  Expected<int> value = 3;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 3);
  EXPECT_THROW((void)value.error(), std::logic_error);

  Expected<int> failed = Error{"badArgs", "no image path", Json{{"field", "imagePath"}}};
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "badArgs");
  EXPECT_EQ(failed.error().details["field"], "imagePath");
  try {
    (void)failed.value();
    FAIL() << "value() of an error must throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Expected::value() called on error badArgs: no image path");
  }
}

TEST(Expected, MovesItsValueOutAndHasAVoidForm) {
  Expected<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  const std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);

  const Expected<void> done;
  EXPECT_TRUE(done);
  EXPECT_NO_THROW(done.value());
  const Expected<void> refused = Error{"denied", "no", nullptr};
  EXPECT_FALSE(refused);
  EXPECT_THROW(refused.value(), std::logic_error);
  EXPECT_EQ(refused.error().message, "no");
}

}  // namespace
}  // namespace common
