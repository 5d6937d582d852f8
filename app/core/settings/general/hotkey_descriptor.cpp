#include "app/core/settings/general/hotkey_descriptor.h"

#include <QKeySequence>
#include <QSet>

#include <algorithm>
#include <array>

namespace app {
namespace {

struct NamedKey {
  const char* token;
  int key;
  bool keypad;
  const char* display;
};

// Named keys in the order the grammar recognises them.
constexpr std::array kNamedKeys{
    NamedKey{"ESC", Qt::Key_Escape, false, "Esc"},
    NamedKey{"ENTER", Qt::Key_Return, false, "Enter"},
    NamedKey{"SPACE", Qt::Key_Space, false, "Space"},
    NamedKey{"LEFT", Qt::Key_Left, false, "←"},
    NamedKey{"RIGHT", Qt::Key_Right, false, "→"},
    NamedKey{"UP", Qt::Key_Up, false, "↑"},
    NamedKey{"DOWN", Qt::Key_Down, false, "↓"},
    NamedKey{"TAB", Qt::Key_Tab, false, "Tab"},
    NamedKey{"BACKSPACE", Qt::Key_Backspace, false, "Backspace"},
    NamedKey{"DELETE", Qt::Key_Delete, false, "Delete"},
    NamedKey{"INSERT", Qt::Key_Insert, false, "Insert"},
    NamedKey{"HOME", Qt::Key_Home, false, "Home"},
    NamedKey{"END", Qt::Key_End, false, "End"},
    NamedKey{"PAGEUP", Qt::Key_PageUp, false, "PageUp"},
    NamedKey{"PAGEDOWN", Qt::Key_PageDown, false, "PageDown"},
    NamedKey{"CAPSLOCK", Qt::Key_CapsLock, false, "CapsLock"},
    NamedKey{"NUMLOCK", Qt::Key_NumLock, false, "NumLock"},
    NamedKey{"SCROLLLOCK", Qt::Key_ScrollLock, false, "ScrollLock"},
    NamedKey{"PRINTSCREEN", Qt::Key_Print, false, "PrintScreen"},
    NamedKey{"PAUSE", Qt::Key_Pause, false, "Pause"},
    NamedKey{"MENU", Qt::Key_Menu, false, "Menu"},
    NamedKey{"COMMA", Qt::Key_Comma, false, ","},
    NamedKey{"MINUS", Qt::Key_Minus, false, "-"},
    NamedKey{"PERIOD", Qt::Key_Period, false, "."},
    NamedKey{"SLASH", Qt::Key_Slash, false, "/"},
    NamedKey{"SEMICOLON", Qt::Key_Semicolon, false, ";"},
    NamedKey{"EQUAL", Qt::Key_Equal, false, "="},
    NamedKey{"BRACKETLEFT", Qt::Key_BracketLeft, false, "["},
    NamedKey{"BACKSLASH", Qt::Key_Backslash, false, "\\"},
    NamedKey{"BRACKETRIGHT", Qt::Key_BracketRight, false, "]"},
    NamedKey{"BACKQUOTE", Qt::Key_QuoteLeft, false, "`"},
    NamedKey{"QUOTE", Qt::Key_Apostrophe, false, "'"},
    NamedKey{"NUMPADADD", Qt::Key_Plus, true, "Num+"},
    NamedKey{"NUMPADSUBTRACT", Qt::Key_Minus, true, "Num-"},
    NamedKey{"NUMPADMULTIPLY", Qt::Key_Asterisk, true, "Num*"},
    NamedKey{"NUMPADDIVIDE", Qt::Key_Slash, true, "Num/"},
    NamedKey{"NUMPADDECIMAL", Qt::Key_Period, true, "Num."},
    NamedKey{"NUMPADC0", Qt::Key_0, true, "Num0"},
    NamedKey{"NUMPADC1", Qt::Key_1, true, "Num1"},
    NamedKey{"NUMPADC2", Qt::Key_2, true, "Num2"},
    NamedKey{"NUMPADC3", Qt::Key_3, true, "Num3"},
    NamedKey{"NUMPADC4", Qt::Key_4, true, "Num4"},
    NamedKey{"NUMPADC5", Qt::Key_5, true, "Num5"},
    NamedKey{"NUMPADC6", Qt::Key_6, true, "Num6"},
    NamedKey{"NUMPADC7", Qt::Key_7, true, "Num7"},
    NamedKey{"NUMPADC8", Qt::Key_8, true, "Num8"},
    NamedKey{"NUMPADC9", Qt::Key_9, true, "Num9"},
};

struct Modifier {
  const char* token;
  const char* display;
};

constexpr std::array kModifiers{Modifier{"CTRL", "Ctrl"}, Modifier{"ALT", "Alt"}, Modifier{"SHIFT", "Shift"},
                                Modifier{"WIN", "Win"}};

std::optional<QString> modifierForWord(const QString& word) {
  if (word == u"CONTROL") return QStringLiteral("CTRL");
  if (word == u"META") return QStringLiteral("WIN");
  for (const Modifier& m : kModifiers) {
    if (word == QLatin1String(m.token)) return QString::fromLatin1(m.token);
  }
  return std::nullopt;
}

int modifierRank(const QString& token) {
  for (std::size_t i = 0; i < kModifiers.size(); ++i) {
    if (token == QLatin1String(kModifiers[i].token)) return static_cast<int>(i);
  }
  return static_cast<int>(kModifiers.size());
}

bool isLetterOrDigit(const QString& piece) {
  if (piece.size() != 1) return false;
  const QChar c = piece.front();
  return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// F1..F24 exactly: no leading zero, no F0, nothing above 24.
bool isFunctionKey(const QString& piece) {
  if (piece.size() < 2 || piece.size() > 3 || piece.front() != u'F' || piece.at(1) == u'0') return false;
  bool ok = false;
  const int n = piece.mid(1).toInt(&ok);
  return ok && n >= 1 && n <= 24;
}

bool isKeyToken(const QString& piece) {
  if (isLetterOrDigit(piece)) return true;
  for (const NamedKey& k : kNamedKeys) {
    if (piece == QLatin1String(k.token)) return true;
  }
  return isFunctionKey(piece);
}

}  // namespace

HotkeyParseException::HotkeyParseException(const QString& message)
    : CodedFailure(message.toStdString(), QStringLiteral("HOTKEY_PARSE_FAILED"), message, nullptr) {}

HotkeyDescriptor HotkeyDescriptor::parse(const QString& text) {
  const QStringList raw = text.split(QLatin1Char('+'));
  QStringList pieces;
  for (const QString& piece : raw) pieces.append(piece.trimmed().toUpper());
  if (pieces.isEmpty() || std::any_of(pieces.begin(), pieces.end(), [](const QString& p) { return p.isEmpty(); })) {
    throw HotkeyParseException(QStringLiteral("快捷键格式为空或包含空段"));
  }
  HotkeyDescriptor result;
  for (const QString& piece : pieces) {
    if (const auto modifier = modifierForWord(piece)) {
      if (result.modifiers_.contains(*modifier)) throw HotkeyParseException(QStringLiteral("修饰键重复：") + *modifier);
      result.modifiers_.append(*modifier);
      continue;
    }
    if (!isKeyToken(piece)) throw HotkeyParseException(QStringLiteral("不支持的主按键：") + piece);
    if (result.keys_.contains(piece)) throw HotkeyParseException(QStringLiteral("主按键重复：") + piece);
    result.keys_.append(piece);
  }
  if (result.keys_.isEmpty()) throw HotkeyParseException(QStringLiteral("快捷键必须包含主按键"));
  return result;
}

QString HotkeyDescriptor::canonicalizeTokens(const QStringList& tokens) {
  return parse(tokens.join(QLatin1Char('+'))).canonical();
}

QStringList HotkeyDescriptor::tokens() const {
  QStringList mods = modifiers_;
  std::stable_sort(mods.begin(), mods.end(),
                   [](const QString& a, const QString& b) { return modifierRank(a) < modifierRank(b); });
  QStringList keys = keys_;
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return mods + keys;
}

std::optional<QString> HotkeyDescriptor::modifierToken(const LogicalKey& key) {
  switch (key.key) {
    case Qt::Key_Control: return QStringLiteral("CTRL");
    case Qt::Key_Alt: return QStringLiteral("ALT");
    case Qt::Key_Shift: return QStringLiteral("SHIFT");
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return QStringLiteral("WIN");
    default: return std::nullopt;
  }
}

std::optional<QString> HotkeyDescriptor::keyToken(const LogicalKey& key) {
  if (key.key == Qt::Key_Enter) return QStringLiteral("ENTER");  // the keypad's Enter
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key.key && k.keypad == key.keypad) return QString::fromLatin1(k.token);
  }
  if (key.keypad) {
    // Keypad keys outside the table (arrows, Home, ... with Num Lock off) are the same logical
    // keys as in the main block.
    LogicalKey mainBlock = key;
    mainBlock.keypad = false;
    return keyToken(mainBlock);
  }
  const QString label =
      (key.label.isEmpty() ? QKeySequence(key.key).toString(QKeySequence::PortableText) : key.label).trimmed().toUpper();
  if (isLetterOrDigit(label) || isFunctionKey(label)) return label;
  return std::nullopt;
}

std::optional<QString> HotkeyDescriptor::tokenForKey(const LogicalKey& key) {
  if (auto modifier = modifierToken(key)) return modifier;
  return keyToken(key);
}

std::optional<QString> HotkeyDescriptor::displayFor(const QString& token) {
  for (const Modifier& m : kModifiers) {
    if (token == QLatin1String(m.token)) return QString::fromLatin1(m.display);
  }
  for (const NamedKey& k : kNamedKeys) {
    if (token == QLatin1String(k.token)) return QString::fromUtf8(k.display);
  }
  if (isLetterOrDigit(token) || isFunctionKey(token)) return token;
  return std::nullopt;
}

bool HotkeyDescriptor::matchesEvent(const std::optional<QString>& text, const HotkeyKeyEvent& event,
                                    const QList<LogicalKey>& held) {
  if (!text) return false;
  if (event.type != HotkeyEventType::keyDown && event.type != HotkeyEventType::keyUp) return false;
  const HotkeyDescriptor hotkey = parse(*text);
  const auto eventToken = tokenForKey(event.key);
  if (!eventToken) return false;
  QSet<QString> pressed;
  for (const LogicalKey& key : held) {
    if (const auto token = tokenForKey(key)) pressed.insert(*token);
  }
  pressed.insert(*eventToken);
  const QStringList wanted = hotkey.tokens();
  const QSet<QString> wantedSet(wanted.begin(), wanted.end());
  return pressed == wantedSet;
}

}  // namespace app
