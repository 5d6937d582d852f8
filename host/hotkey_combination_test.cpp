#include "host/hotkey_combination.h"

#include <gtest/gtest.h>

#include "host/hotkey_chord.h"

namespace host {
namespace {

TEST(HotkeySpecTest, RefusesMalformedTexts) {
  for (const char* text : {"", "CTRL", "CTRL+SHIFT", "CTRL++A", "+A", "A+A", "CTRL+CONTROL+A", "WIN+META+A", "F0",
                           "F25", "F100", "NUMPAD0", "NUMPADC10", " ", "CTRL+ +A", "HYPER+A", "AB"}) {
    EXPECT_FALSE(parseHotkey(text).has_value()) << text;
  }
}

TEST(HotkeySpecTest, ParsesAcceptedTexts) {
  struct Case {
    const char* text;
    std::uint32_t modifiers;
    int firstKey;
    std::set<int> keys;
    int mainKeys;
  };
  const Case cases[] = {
      {"CTRL+SHIFT+A", kModNoRepeat | kModControl | kModShift, 0x41, {0x10, 0x11, 0x41}, 1},
      {"ctrl + shift + a", kModNoRepeat | kModControl | kModShift, 0x41, {0x10, 0x11, 0x41}, 1},
      {"A+", kModNoRepeat, 0x41, {0x41}, 1},
      {"F01", kModNoRepeat, 0x70, {0x70}, 1},
      {"F24", kModNoRepeat, 0x87, {0x87}, 1},
      {"alt+PAGE UP", kModNoRepeat | kModAlt, 0x21, {0x12, 0x21}, 1},
      {"META+NUMPADC7", kModNoRepeat | kModWin, 0x67, {0x5B, 0x67}, 1},
      {"CTRL+A+B", kModNoRepeat | kModControl, 0x41, {0x11, 0x41, 0x42}, 2},
      {"B+CTRL+A", kModNoRepeat | kModControl, 0x42, {0x11, 0x41, 0x42}, 2},
      {"PRINTSCREEN", kModNoRepeat, 0x2C, {0x2C}, 1},
  };
  for (const Case& c : cases) {
    const auto spec = parseHotkey(c.text);
    ASSERT_TRUE(spec.has_value()) << c.text;
    EXPECT_EQ(spec->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(spec->firstKey, c.firstKey) << c.text;
    EXPECT_EQ(spec->keys, c.keys) << c.text;
    EXPECT_EQ(spec->mainKeyCount, c.mainKeys) << c.text;
  }
}

TEST(HotkeySpecTest, FoldsEitherKeyOfAPair) {
  const std::pair<int, int> cases[] = {{0x5C, 0x5B}, {0xA1, 0x10}, {0xA3, 0x11}, {0xA4, 0x12}, {0x41, 0x41}};
  for (const auto& [key, folded] : cases) {
    EXPECT_EQ(foldVirtualKey(key), folded) << key;
  }
}

class HotkeyChordTest : public ::testing::Test {
 protected:
  void SetUp() override { chord.reset({0x11, 0x41, 0x42}); }
  HotkeyChord chord;
};

TEST_F(HotkeyChordTest, FiresOnceInAnyPressOrder) {
  const std::vector<std::vector<int>> orders = {
      {0x11, 0x41, 0x42}, {0x42, 0x41, 0x11}, {0x41, 0xA3, 0x42}};  // right Ctrl counts as Ctrl
  for (const auto& order : orders) {
    chord.reset({0x11, 0x41, 0x42});
    int fired = 0;
    for (const int key : order) fired += chord.keyDown(key) ? 1 : 0;
    // Auto-repeat of the held keys does not fire again.
    for (const int key : order) fired += chord.keyDown(key) ? 1 : 0;
    EXPECT_EQ(fired, 1);
  }
}

TEST_F(HotkeyChordTest, AFourthKeyPreventsTheChord) {
  EXPECT_FALSE(chord.keyDown(0x11));
  EXPECT_FALSE(chord.keyDown(0x43));
  EXPECT_FALSE(chord.keyDown(0x41));
  EXPECT_FALSE(chord.keyDown(0x42));
}

TEST_F(HotkeyChordTest, FiresAgainAfterOneKeyWasReleased) {
  chord.keyDown(0x11);
  chord.keyDown(0x41);
  EXPECT_TRUE(chord.keyDown(0x42));
  chord.keyUp(0x42);
  EXPECT_FALSE(chord.fired());
  EXPECT_TRUE(chord.keyDown(0x42));
}

}  // namespace
}  // namespace host
