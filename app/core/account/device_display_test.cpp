#include "app/core/account/device_display.h"

#include <gtest/gtest.h>

namespace app::account {
namespace {

TEST(DeviceDisplayTest, TitlesAndDays) {
  DeviceDto unnamed{.installationId = "id-1"};
  EXPECT_EQ(deviceTitle(unnamed, {}), "id-1");
  DeviceDto self{.installationId = "me", .deviceName = "pc", .current = true};
  EXPECT_EQ(deviceTitle(self, {"me"}), "pc（本机）");
  DeviceDto old{.installationId = "old", .deviceName = "pc"};
  EXPECT_EQ(deviceTitle(old, {"old"}), "pc（本机旧安装记录）");
  EXPECT_EQ(deviceTypeLabel("desktop_app"), "桌面 App");
  EXPECT_EQ(deviceTypeLabel("chrome_extension"), "Chrome 插件");
  EXPECT_EQ(deviceTypeLabel("phone"), "phone");

  EXPECT_EQ(lastActiveDay("2024-05-01T18:30:00Z"), "2024-05-02");
  EXPECT_EQ(lastActiveDay("2024-05-01 18:30:00"), "2024-05-01");
  EXPECT_EQ(lastActiveDay("2024-05-01T23:30:00-02:00"), "2024-05-02");
  EXPECT_EQ(lastActiveDay(" 2024-03-05 "), "2024-03-05");
  EXPECT_EQ(lastActiveDay("2024-02-30"), "—");
  EXPECT_EQ(lastActiveDay(""), "—");
  EXPECT_EQ(lastActiveDay("yesterday"), "—");
}

}  // namespace
}  // namespace app::account
