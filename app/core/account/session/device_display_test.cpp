#include "app/core/account/session/device_display.h"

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

#include "app/core/account/session/account_input_rules.h"

namespace app::account {
namespace {

TEST(AccountInputRulesTest, FirstFailingRuleWins) {
  EXPECT_EQ(validateAuthInput(AuthMode::password, "bad", "x", "", ""), "请输入正确的邮箱地址");
  EXPECT_EQ(validateAuthInput(AuthMode::password, " a@b.cn ", "   ", "", ""), std::nullopt);  // blanks count
  EXPECT_EQ(validateAuthInput(AuthMode::password, "a@b.cn", "", "", ""), "请输入密码");
  EXPECT_EQ(validateAuthInput(AuthMode::code, "a@b.cn", "", "", "12345"), "请输入 6 位数字验证码");
  EXPECT_EQ(validateAuthInput(AuthMode::code, "a@b.cn", "", "", "1234567"), "请输入 6 位数字验证码");
  EXPECT_EQ(validateAuthInput(AuthMode::code, "a@b.cn", "", "", " 123456 "), std::nullopt);
  EXPECT_EQ(validateAuthInput(AuthMode::registration, "a@b.cn", "abcdefgh", "abcdefgh", "123456"),
            "密码至少 8 位，需含字母和数字");
  EXPECT_EQ(validateAuthInput(AuthMode::registration, "a@b.cn", "12345678", "12345678", "123456"),
            "密码至少 8 位，需含字母和数字");
  EXPECT_EQ(validateAuthInput(AuthMode::registration, "a@b.cn", "abcdefg1", "abcdefg2", "123456"), "两次输入的密码不一致");
  EXPECT_EQ(validateAuthInput(AuthMode::reset, "a@b.cn", "abcdefg1", "", "123456"), std::nullopt);
  EXPECT_EQ(sendCodeType(AuthMode::code), "login");
  EXPECT_EQ(sendCodeType(AuthMode::registration), "register");

  EXPECT_EQ(validatePasswordChange(" ", "abcdefg1", "abcdefg1"), std::nullopt);
  EXPECT_EQ(validatePasswordChange("", "abcdefg1", "abcdefg1"), "请输入旧密码，新密码至少 8 位并含字母和数字");
  EXPECT_EQ(validatePasswordChange("old", "abcde1", "abcde1"), "请输入旧密码，新密码至少 8 位并含字母和数字");
  EXPECT_EQ(validatePasswordChange("old", "abcdefgh1", "abcdefgh2"), "两次输入的新密码不一致");
}

}  // namespace
}  // namespace app::account
