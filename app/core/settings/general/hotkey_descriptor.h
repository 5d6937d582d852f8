#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/coded_failure.h"

namespace app {

// A parse failure; the message is shown to the user as it is.
class HotkeyParseException : public common::CodedFailure {
 public:
  explicit HotkeyParseException(const QString& message);
};

// One logical key as a key event names it: a Qt::Key, whether it came from the numeric keypad
// (Qt reports keypad digits and operators with the same Qt::Key as the main block), and its label
// for keys outside the named table (empty: taken from the key code).
struct LogicalKey {
  int key = 0;
  bool keypad = false;
  QString label;
};

enum class HotkeyEventType { keyDown, keyUp, keyRepeat, other };

struct HotkeyKeyEvent {
  HotkeyEventType type = HotkeyEventType::keyDown;
  LogicalKey key;
};

// A hotkey text ("CTRL+SHIFT+A") in parsed form: modifiers and keys in written order, no repeats.
class HotkeyDescriptor {
 public:
  static HotkeyDescriptor parse(const QString& text);  // throws HotkeyParseException
  static QString canonicalizeTokens(const QStringList& tokens);  // throws HotkeyParseException

  const QStringList& modifiers() const { return modifiers_; }
  const QStringList& keys() const { return keys_; }
  // Modifiers in the order CTRL, ALT, SHIFT, WIN, then the keys in code-unit order.
  QStringList tokens() const;
  QString canonical() const { return tokens().join(QLatin1Char('+')); }

  static std::optional<QString> modifierToken(const LogicalKey& key);
  static std::optional<QString> keyToken(const LogicalKey& key);
  static std::optional<QString> tokenForKey(const LogicalKey& key);
  // The on-screen text of one token; nullopt for a text that is no token.
  static std::optional<QString> displayFor(const QString& token);

  // `held` are the keys the keyboard reports as down. An unparsable stored text throws.
  static bool matchesEvent(const std::optional<QString>& text, const HotkeyKeyEvent& event,
                           const QList<LogicalKey>& held);

 private:
  QStringList modifiers_;
  QStringList keys_;
};

}  // namespace app
