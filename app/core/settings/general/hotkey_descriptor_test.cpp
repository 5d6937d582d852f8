#include "app/core/settings/general/hotkey_descriptor.h"

#include <gtest/gtest.h>

#include "app/core/settings/general/hotkey_grammar_cases.h"

namespace app {
namespace {

TEST(HotkeyDescriptorTest, SharedCaseTable) {
  for (const auto& c : hotkey_grammar_cases::kCases) {
    const QString text = QString::fromUtf8(c.text);
    if (c.canonical) {
      EXPECT_EQ(HotkeyDescriptor::parse(text).canonical(), QString::fromUtf8(c.canonical)) << c.text;
      // A canonical text is its own canonical form.
      EXPECT_EQ(HotkeyDescriptor::parse(QString::fromUtf8(c.canonical)).canonical(), QString::fromUtf8(c.canonical));
    } else {
      try {
        HotkeyDescriptor::parse(text);
        ADD_FAILURE() << "accepted: " << c.text;
      } catch (const HotkeyParseException& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.error)) << c.text;
      }
    }
  }
}

TEST(HotkeyDescriptorTest, KeepsWrittenOrderAndCanonicalizesTokens) {
  const HotkeyDescriptor d = HotkeyDescriptor::parse("shift+B+ctrl+A");
  EXPECT_EQ(d.modifiers(), QStringList({"SHIFT", "CTRL"}));
  EXPECT_EQ(d.keys(), QStringList({"B", "A"}));
  EXPECT_EQ(HotkeyDescriptor::canonicalizeTokens({"SHIFT", "S", "CTRL"}), "CTRL+SHIFT+S");
  EXPECT_THROW(HotkeyDescriptor::canonicalizeTokens({"CTRL"}), HotkeyParseException);
}

TEST(HotkeyDescriptorTest, TokensOfKeyEvents) {
  struct Case {
    LogicalKey key;
    const char* token;  // nullptr: none
  };
  const Case cases[] = {
      {{Qt::Key_Control}, "CTRL"},
      {{Qt::Key_Super_R}, "WIN"},
      {{Qt::Key_Meta}, "WIN"},
      {{Qt::Key_Escape}, "ESC"},
      {{Qt::Key_Enter, true}, "ENTER"},
      {{Qt::Key_Return}, "ENTER"},
      {{Qt::Key_5, true}, "NUMPADC5"},
      {{Qt::Key_5}, "5"},
      {{Qt::Key_Plus, true}, "NUMPADADD"},
      {{Qt::Key_Slash, true}, "NUMPADDIVIDE"},
      {{Qt::Key_Slash}, "SLASH"},
      {{Qt::Key_QuoteLeft}, "BACKQUOTE"},
      {{Qt::Key_Print}, "PRINTSCREEN"},
      {{Qt::Key_F24}, "F24"},
      {{Qt::Key_A}, "A"},
      {{Qt::Key_Left, true}, "LEFT"},
      {{Qt::Key_Plus}, nullptr},
      {{Qt::Key_F25}, nullptr},
      {{Qt::Key_VolumeUp}, nullptr},
  };
  for (const Case& c : cases) {
    const auto token = HotkeyDescriptor::tokenForKey(c.key);
    if (c.token) {
      EXPECT_EQ(token.value_or("<none>"), c.token) << c.key.key;
    } else {
      EXPECT_FALSE(token.has_value()) << c.key.key << " gave " << token->toStdString();
    }
  }
  EXPECT_FALSE(HotkeyDescriptor::modifierToken({Qt::Key_A}).has_value());
  EXPECT_FALSE(HotkeyDescriptor::keyToken({Qt::Key_Shift}).has_value());
}

TEST(HotkeyDescriptorTest, MatchesEvents) {
  const LogicalKey ctrl{Qt::Key_Control}, shift{Qt::Key_Shift}, s{Qt::Key_S};
  using T = HotkeyEventType;
  struct Case {
    const char* hotkey;
    T type;
    LogicalKey key;
    QList<LogicalKey> held;
    bool matches;
  };
  const Case cases[] = {
      {"CTRL+S", T::keyDown, s, {ctrl}, true},
      {"CTRL+S", T::keyDown, s, {ctrl, shift}, false},
      {"CTRL+S", T::keyRepeat, s, {ctrl}, false},
      {"CTRL+S", T::other, s, {ctrl}, false},
      {"CTRL+S", T::keyDown, s, {}, false},
      {"CTRL+S", T::keyDown, LogicalKey{Qt::Key_Control}, {s}, true},  // either Control key
      {"CTRL+S", T::keyUp, s, {ctrl}, true},                           // the chord's last key going up
      {"CTRL+S", T::keyDown, s, {ctrl, LogicalKey{Qt::Key_VolumeUp}}, true},  // keys without a token
      {"CTRL+S", T::keyDown, LogicalKey{Qt::Key_VolumeUp}, {ctrl, s}, false},
      {"CTRL+A+B", T::keyDown, LogicalKey{Qt::Key_B}, {ctrl, LogicalKey{Qt::Key_A}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HotkeyDescriptor::matchesEvent(QString(c.hotkey), {c.type, c.key}, c.held), c.matches) << c.hotkey;
  }
  EXPECT_FALSE(HotkeyDescriptor::matchesEvent(std::nullopt, {T::keyDown, s}, {ctrl}));
  EXPECT_THROW(HotkeyDescriptor::matchesEvent(QString("CTRL+"), {T::keyDown, s}, {ctrl}), HotkeyParseException);
}

}  // namespace
}  // namespace app
