#include "app/core/settings/general/settings_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class SettingsControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::BinaryMessenger::link(hostSide, appSide);
    host.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      calls.push_back({call.method.toStdString(), call.arguments});
      if (failNext.count(call.method.toStdString())) {
        failNext.erase(call.method.toStdString());
        reply.error("HOST_FAILED", hostMessage);
      } else if (call.method == "isStartupEnabled") {
        reply.success(startupReply);
      } else {
        reply.success();
      }
    });
  }
  void store(const char* key, const Json& value) {
    if (value.is_boolean()) waitForTask(prefs.setBool(key, value.get<bool>()));
    else if (value.is_number()) waitForTask(prefs.setDouble(key, value.get<double>()));
    else waitForTask(prefs.setString(key, QString::fromStdString(value.get<std::string>())));
  }
  const SettingsState& load() {
    waitForTask(controller.load());
    return controller.state();
  }
  std::optional<QString> stored(const char* key) { return store_.getString(key); }

  QTemporaryDir dir;
  platform::PreferenceStore store_{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store_; }};
  platform::BinaryMessenger hostSide, appSide;
  platform::MethodChannel host{hostSide, "app.window/lifecycle"};
  WindowsWindowLifecycle lifecycle{appSide};
  DirectoryAccessValidator validator;
  SettingsController controller{prefs, &lifecycle, validator};
  std::vector<std::pair<std::string, Json>> calls;
  std::set<std::string> failNext;
  QString hostMessage = "refused";
  Json startupReply = nullptr;
};

TEST_F(SettingsControllerTest, DefaultsOfAFreshProfile) {
  const SettingsState& s = load();
  EXPECT_TRUE(s.loaded);
  EXPECT_EQ(s.shortcuts, SettingsState::defaultShortcuts());
  EXPECT_TRUE(s.saveHistory);
  EXPECT_EQ(s.historyRootPath, "");
  EXPECT_EQ(s.themeMode, AppThemeMode::auto_);
  EXPECT_EQ(s.darkPalette, AppDarkPalette::blue);
  EXPECT_EQ(s.themeId, "deep_space_blue");
  EXPECT_FALSE(s.startupEnabled);  // null reply
  EXPECT_TRUE(s.trayIconVisible);
  EXPECT_TRUE(s.screenshotBubble);
  EXPECT_EQ(s.screenshotBubbleConfig, ScreenshotBubbleConfig());
  EXPECT_EQ(s.captureSelectionStyle, CaptureSelectionStyle());
  EXPECT_FALSE(s.toolWindowTransparencyEnabled);
  EXPECT_EQ(s.toolWindowOpacity, 1.0);
  EXPECT_EQ(s.hotkey(), "CTRL+0");
  EXPECT_EQ(store_.getBool("history.backgroundOcr"), true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "isStartupEnabled");
  EXPECT_EQ(calls[1], (std::pair<std::string, Json>{"setTrayScreenshotBubbleChecked", {{"enabled", true}}}));
}

TEST_F(SettingsControllerTest, StoredValues) {
  startupReply = true;
  store("settings.screenshotBubble", false);
  store("settings.themeId", "morning_pine");
  store("settings.screenshotBubbleConfig", R"({"primaryAction":"history","shortcuts":[{"action":"aiChat","enabled":true}],"themeId":"deep_space_blue"})");
  store("settings.captureSelectionStyle", R"({"lineStyle":"solid"})");
  store("settings.toolWindowTransparencyEnabled", true);
  store("settings.toolWindowOpacity", 0.01);
  store("history.backgroundOcr", false);
  store("settings.saveHistory", false);
  store("history.rootPath", "/h");
  store("settings.themeMode", "DARK");
  store("settings.darkPalette", "black");
  store("settings.trayIconVisible", false);
  const SettingsState& s = load();
  EXPECT_TRUE(s.startupEnabled);
  EXPECT_FALSE(s.screenshotBubble);
  EXPECT_EQ(s.themeId, "morning_pine");
  EXPECT_EQ(s.screenshotBubbleConfig.primaryAction(), ScreenshotBubbleAction::history);
  EXPECT_EQ(s.screenshotBubbleConfig.themeId(), "morning_pine");
  EXPECT_EQ(s.captureSelectionStyle.lineStyle, CaptureSelectionLineStyle::solid);
  EXPECT_TRUE(s.toolWindowTransparencyEnabled);
  EXPECT_DOUBLE_EQ(s.toolWindowOpacity, 0.1);
  EXPECT_EQ(store_.getBool("history.backgroundOcr"), true);
  EXPECT_FALSE(s.saveHistory);
  EXPECT_EQ(s.historyRootPath, "/h");
  EXPECT_EQ(s.themeMode, AppThemeMode::auto_);  // letter case differs from "dark"
  EXPECT_EQ(s.darkPalette, AppDarkPalette::black);
  EXPECT_FALSE(s.trayIconVisible);
}

TEST_F(SettingsControllerTest, ShortcutLoading) {
  struct Case {
    const char* shortcuts;  // nullptr: not stored
    const char* legacy;
    const char* start;      // nullptr: unbound
    const char* pin;
    const char* save;
  };
  const Case cases[] = {
      {R"({"capture.pin":null})", nullptr, "CTRL+0", nullptr, "CTRL+S"},
      {R"({"capture.start":"shift+ctrl+a","capture.nope":"CTRL+Q"})", "alt+q", "CTRL+SHIFT+A", "CTRL+P", "CTRL+S"},
      {"{not json", "alt+q", "ALT+Q", "CTRL+P", "CTRL+S"},
      {"{not json", "f1", "CTRL+0", "CTRL+P", "CTRL+S"},
      {"[1,2]", "alt+w", "ALT+W", "CTRL+P", "CTRL+S"},
      {R"({"capture.save":"CTRL+","capture.start":5})", "alt+q", "CTRL+0", "CTRL+P", "CTRL+S"},
      {nullptr, "ctrl+", "CTRL+0", "CTRL+P", "CTRL+S"},
      {"", "  win+b ", "WIN+B", "CTRL+P", "CTRL+S"},
  };
  for (const Case& c : cases) {
    QTemporaryDir caseDir;
    platform::PreferenceStore caseStore(caseDir.filePath("p.json"));
    Prefs casePrefs([&] { return &caseStore; });
    if (c.shortcuts) waitForTask(casePrefs.setString("settings.shortcuts", c.shortcuts));
    if (c.legacy) waitForTask(casePrefs.setString("settings.hotkey", c.legacy));
    SettingsController caseController(casePrefs, nullptr, validator);
    waitForTask(caseController.load());
    const SettingsState& s = caseController.state();
    const auto text = [](const char* t) { return t ? std::optional<QString>(t) : std::nullopt; };
    EXPECT_EQ(s.shortcutFor("capture.start"), text(c.start)) << (c.shortcuts ? c.shortcuts : "-");
    EXPECT_EQ(s.shortcutFor("capture.pin"), text(c.pin)) << (c.shortcuts ? c.shortcuts : "-");
    EXPECT_EQ(s.shortcutFor("capture.save"), text(c.save)) << (c.shortcuts ? c.shortcuts : "-");
    EXPECT_FALSE(s.startupEnabled);  // no host channel in this engine
  }
}

TEST_F(SettingsControllerTest, ShortcutSetters) {
  load();
  calls.clear();
  EXPECT_FALSE(waitForTask(controller.setShortcut("capture.copy", "ctrl+t")));
  EXPECT_EQ(controller.state().shortcutErrors.value("capture.copy"), "与“翻译”重复");
  EXPECT_FALSE(waitForTask(controller.setShortcut("capture.copy", "ctrl+a+a")));
  EXPECT_EQ(controller.state().shortcutErrors.value("capture.copy"), "主按键重复：A");
  EXPECT_TRUE(waitForTask(controller.setShortcut("capture.copy", "CTRL+C")));  // unchanged: no write
  EXPECT_FALSE(controller.state().shortcutErrors.contains("capture.copy"));
  EXPECT_FALSE(stored("settings.shortcuts").has_value());
  EXPECT_FALSE(waitForTask(controller.setShortcut("capture.nope", "CTRL+Q")));
  EXPECT_EQ(controller.state().shortcutErrors.value("capture.nope"), "未知的快捷键功能");
  const auto errorsBefore = controller.state().shortcutErrors;
  EXPECT_FALSE(waitForTask(controller.resetShortcut("capture.other")));
  EXPECT_EQ(controller.state().shortcutErrors, errorsBefore);
  EXPECT_TRUE(calls.empty());

  EXPECT_TRUE(waitForTask(controller.setShortcut("capture.start", "alt+shift+1")));
  EXPECT_EQ(calls.back(), (std::pair<std::string, Json>{"registerGlobalHotkey", {{"hotkey", "ALT+SHIFT+1"}}}));
  EXPECT_EQ(stored("settings.shortcuts"),
            R"({"capture.start":"ALT+SHIFT+1","capture.cancel":"ESC","capture.complete":"ENTER","capture.copy":"CTRL+C",)"
            R"("capture.save":"CTRL+S","capture.translate":"CTRL+T","capture.ai":"CTRL+Y","capture.pin":"CTRL+P",)"
            R"("capture.moveSelection":"SPACE"})");

  failNext.insert("registerGlobalHotkey");
  hostMessage = "";
  EXPECT_FALSE(waitForTask(controller.setShortcut("capture.start", "CTRL+9")));
  EXPECT_EQ(controller.state().shortcutErrors.value("capture.start"), "快捷键冲突或注册失败");
  EXPECT_EQ(controller.state().hotkey(), "ALT+SHIFT+1");

  EXPECT_TRUE(waitForTask(controller.setShortcut("capture.start", "   ")));
  EXPECT_EQ(calls.back().first, "unregisterGlobalHotkey");
  EXPECT_EQ(controller.state().hotkey(), "");
  EXPECT_TRUE(stored("settings.shortcuts")->startsWith(R"({"capture.start":null,)"));
  EXPECT_FALSE(controller.state().shortcutErrors.contains("capture.start"));
  EXPECT_TRUE(waitForTask(controller.resetShortcut("capture.start")));
  EXPECT_EQ(controller.state().hotkey(), "CTRL+0");
}

TEST_F(SettingsControllerTest, OtherSetters) {
  load();
  EXPECT_TRUE(waitForTask(controller.setToolWindowOpacity(0.05)));
  EXPECT_EQ(store_.getDouble("settings.toolWindowOpacity"), 0.1);
  EXPECT_TRUE(waitForTask(controller.setToolWindowOpacity(2.0)));
  EXPECT_EQ(store_.getDouble("settings.toolWindowOpacity"), 1.0);
  EXPECT_FALSE(waitForTask(controller.setToolWindowOpacity(std::nan(""))));
  EXPECT_EQ(controller.state().toolWindowOpacity, 1.0);

  waitForTask(controller.setThemeId("sunset"));  // resolves to the current theme
  EXPECT_FALSE(stored("settings.themeId").has_value());
  waitForTask(controller.setThemeId("morning_pine"));
  EXPECT_EQ(stored("settings.themeId"), "morning_pine");
  EXPECT_EQ(controller.state().screenshotBubbleConfig.appearance().selectedId(), "pet:morning_pine");
  EXPECT_EQ(ScreenshotBubbleConfig::decode(stored("settings.screenshotBubbleConfig"))->themeId(), "morning_pine");

  waitForTask(controller.setThemeMode(AppThemeMode::dark));
  EXPECT_EQ(stored("settings.themeMode"), "dark");
  waitForTask(controller.setDarkPalette(AppDarkPalette::black));
  EXPECT_EQ(stored("settings.darkPalette"), "black");

  EXPECT_THROW(waitForTask(controller.setHistoryRootPath(dir.filePath("missing"))), DirectoryValidationException);
  EXPECT_TRUE(waitForTask(controller.setHistoryRootPath(" " + dir.path() + " ")));
  EXPECT_EQ(stored("history.rootPath"), dir.path());

  failNext.insert("setStartupEnabled");
  EXPECT_THROW(waitForTask(controller.setStartupEnabled(true)), ChannelError);
  EXPECT_FALSE(controller.state().startupEnabled);
  waitForTask(controller.setStartupEnabled(true));
  EXPECT_TRUE(controller.state().startupEnabled);

  calls.clear();
  waitForTask(controller.setScreenshotBubble(false));
  EXPECT_EQ(store_.getBool("settings.screenshotBubble"), false);
  EXPECT_EQ(calls.back(), (std::pair<std::string, Json>{"setTrayScreenshotBubbleChecked", {{"enabled", false}}}));
  waitForTask(controller.setCaptureSelectionStyle(CaptureSelectionStyle().copyWith({.strokeWidth = 3})));
  EXPECT_EQ(CaptureSelectionStyle::decode(stored("settings.captureSelectionStyle"))->strokeWidth, 3.0);
}

TEST_F(SettingsControllerTest, TrayIconCallsRunInOrder) {
  load();
  calls.clear();
  failNext.insert("setTrayIconVisible");
  auto first = controller.setTrayIconVisible(false);
  auto second = controller.setTrayIconVisible(true);
  EXPECT_THROW(waitForTask(std::move(first)), ChannelError);
  waitForTask(std::move(second));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<std::string, Json>{"setTrayIconVisible", false}));
  EXPECT_EQ(calls[1], (std::pair<std::string, Json>{"setTrayIconVisible", true}));
  EXPECT_EQ(store_.getBool("settings.trayIconVisible"), true);
  EXPECT_TRUE(controller.state().trayIconVisible);
}

}  // namespace
}  // namespace app
