#include "app/core/foundation/theme/system_brightness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace app {
namespace {

TEST(SystemBrightnessTest, ColorSchemeValues) {
  EXPECT_EQ(SystemBrightness::fromColorScheme(1), PlatformBrightness::dark);
  EXPECT_EQ(SystemBrightness::fromColorScheme(2), PlatformBrightness::light);
  EXPECT_EQ(SystemBrightness::fromColorScheme(0), PlatformBrightness::light);
}

// The test session's bus has no settings portal (and the second registration has no bus).
TEST(SystemBrightnessTest, LightWithoutPortal) {
  SystemBrightness brightness;
  QSignalSpy refreshed(&brightness, &SystemBrightness::refreshed);
  brightness.refresh();
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(5000));
  EXPECT_EQ(brightness.current(), PlatformBrightness::light);
}

}  // namespace
}  // namespace app
