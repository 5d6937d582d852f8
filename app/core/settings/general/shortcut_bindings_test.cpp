#include "app/core/settings/general/shortcut_bindings.h"

#include <gtest/gtest.h>

#include "app/core/settings/general/hotkey_descriptor.h"

namespace app {
namespace {

TEST(ShortcutBindingsTest, TableOrderDefaultsAndScopes) {
  const char* const ids[] = {"capture.start", "capture.cancel", "capture.complete", "capture.copy", "capture.save",
                             "capture.translate", "capture.ai", "capture.pin", "capture.moveSelection"};
  const char* const defaults[] = {"CTRL+0", "ESC", "ENTER", "CTRL+C", "CTRL+S", "CTRL+T", "CTRL+Y", "CTRL+P", "SPACE"};
  const auto& table = ShortcutBindings::definitions();
  ASSERT_EQ(table.size(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(table[i].id, ids[i]);
    EXPECT_EQ(table[i].defaultHotkey, defaults[i]);
    EXPECT_EQ(HotkeyDescriptor::parse(table[i].defaultHotkey).canonical(), table[i].defaultHotkey);
    EXPECT_EQ(ShortcutBindings::isGlobal(table[i].id), i == 0);
  }
  EXPECT_EQ(ShortcutBindings::definitionFor("capture.translate")->label, "翻译");
  EXPECT_EQ(ShortcutBindings::definitionFor("capture.unknown"), nullptr);
  EXPECT_FALSE(ShortcutBindings::isGlobal("capture.unknown"));
}

TEST(ShortcutBindingsTest, Display) {
  const std::pair<std::optional<QString>, QString> cases[] = {
      {QString("CTRL+0"), "Ctrl+0"},
      {QString("SPACE"), "Space"},
      {QString("CTRL+SHIFT+LEFT"), "Ctrl+Shift+←"},
      {QString("NUMPADC1"), "Num1"},
      {QString("WIN+BACKSLASH"), "Win+\\"},
      {QString("ALT+NUMPADDECIMAL"), "Alt+Num."},
      {QString("ctrl+a"), "ctrl+a"},
      {QString(""), ""},
      {std::nullopt, ""},
  };
  for (const auto& [hotkey, shown] : cases) EXPECT_EQ(ShortcutBindings::display(hotkey), shown);
}

}  // namespace
}  // namespace app
