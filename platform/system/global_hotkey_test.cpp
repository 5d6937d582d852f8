#include "platform/system/global_hotkey.h"

#include "platform/system/gui_test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/system/key_chord_hook.h"

namespace platform::system {
namespace {

void xdotool(const QStringList& args) {
  ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

class GlobalHotkeyTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
};

TEST_F(GlobalHotkeyTest, PressReachesTheHandlerOnce) {
  GlobalHotkey hotkey;
  const common::Expected<void> registered = hotkey.registerHotkey(XK_F9, GlobalHotkey::Control | GlobalHotkey::Shift);
  ASSERT_TRUE(registered) << registered.error().message.toStdString();
  QSignalSpy spy(&hotkey, &GlobalHotkey::pressed);
  xdotool({"key", "ctrl+shift+F9"});
  ASSERT_TRUE(spy.wait(3000));
  QTest::qWait(300);  // a second press would be seen by now
  EXPECT_EQ(spy.count(), 1);

  // Other modifiers do not trigger it; CapsLock on does not hide it.
  xdotool({"key", "ctrl+F9"});
  QTest::qWait(300);  // a press would be seen by now
  EXPECT_EQ(spy.count(), 1);
  xdotool({"key", "Caps_Lock"});
  xdotool({"key", "ctrl+shift+F9"});
  xdotool({"key", "Caps_Lock"});
  EXPECT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.count(), 2);

  hotkey.unregisterHotkey();
  xdotool({"key", "ctrl+shift+F9"});
  QTest::qWait(300);  // a press would be seen by now
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(GlobalHotkeyTest, HeldCombinationFiresOnce) {
  GlobalHotkey hotkey;
  ASSERT_TRUE(hotkey.registerHotkey(XK_F8, GlobalHotkey::Control | GlobalHotkey::Shift));
  QSignalSpy spy(&hotkey, &GlobalHotkey::pressed);
  xdotool({"keydown", "ctrl+shift+F8"});
  QTest::qWait(1200);  // long past the server's auto-repeat delay
  xdotool({"keyup", "ctrl+shift+F8"});
  QTest::qWait(200);  // a second press would be seen by now
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(GlobalHotkeyTest, CombinationHeldElsewhereFailsCleanly) {
  GlobalHotkey first;  // each hotkey has its own X connection, as another program would
  GlobalHotkey second;
  ASSERT_TRUE(first.registerHotkey(XK_F10, GlobalHotkey::Control));
  const common::Expected<void> taken = second.registerHotkey(XK_F10, GlobalHotkey::Control);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, "hotkeyTaken");
  EXPECT_TRUE(taken.error().message.contains("already grabbed")) << taken.error().message.toStdString();
  EXPECT_FALSE(second.isRegistered());

  // The failed attempt released nothing of the first one's grab.
  QSignalSpy spy(&first, &GlobalHotkey::pressed);
  xdotool({"key", "ctrl+F10"});
  EXPECT_TRUE(spy.wait(3000));

  // And once the first lets go, the combination is free.
  first.unregisterHotkey();
  const common::Expected<void> again = second.registerHotkey(XK_F10, GlobalHotkey::Control);
  EXPECT_TRUE(again) << again.error().message.toStdString();
}

TEST_F(GlobalHotkeyTest, KeyWithoutAKeyCodeIsRefused) {
  GlobalHotkey hotkey;
  const common::Expected<void> refused = hotkey.registerHotkey(0x1000000 + 0x10FFFF, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "noKeyForKeysym");
  EXPECT_FALSE(refused.error().message.isEmpty());
}

TEST_F(GlobalHotkeyTest, ChordHookReportsVirtualKeys) {
  KeyChordHook hook;
  const common::Expected<void> started = hook.start();
  ASSERT_TRUE(started) << started.error().message.toStdString();
  QSignalSpy pressed(&hook, &KeyChordHook::keyPressed);
  QSignalSpy released(&hook, &KeyChordHook::keyReleased);
  xdotool({"key", "ctrl+a+b"});
  for (int i = 0; i < 20 && released.count() < 3; ++i) released.wait(200);
  QTest::qWait(200);  // a stray key would be seen by now
  QList<int> down;
  for (const auto& args : pressed) down.append(args.at(0).toInt());
  EXPECT_EQ(down, (QList<int>{0x11, 'A', 'B'}));
  QList<int> up;
  for (const auto& args : released) up.append(args.at(0).toInt());
  // xdotool may release a modifier twice; a hook user keeps a set of held keys anyway.
  EXPECT_EQ(QSet<int>(up.begin(), up.end()), (QSet<int>{0x11, 'A', 'B'}));
}

}  // namespace
}  // namespace platform::system
