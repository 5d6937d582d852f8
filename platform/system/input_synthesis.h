#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

struct _XCBKeySymbols;

namespace platform::system {

class XConnection;

// Synthetic key and pointer input through XTest, as if from the real devices.
class InputSynthesis {
 public:
  InputSynthesis();
  ~InputSynthesis();

  bool isValid() const;
  bool keyPress(std::uint32_t keysym, QString* error = nullptr);
  bool keyRelease(std::uint32_t keysym, QString* error = nullptr);
  bool movePointer(QPoint position, QString* error = nullptr);
  // Button 1 is the left one, 3 the right one.
  bool click(int button, QString* error = nullptr);
  bool buttonPress(int button, QString* error = nullptr);
  bool buttonRelease(int button, QString* error = nullptr);

  // One key press and release that makes a character.
  struct CharacterKey {
    std::uint8_t keycode = 0;
    bool shift = false;
  };
  struct TextKeys {
    QList<CharacterKey> keys;
    int consumed = 0;  // UTF-16 code units of the text that `keys` type
    bool remapped = false;  // whether a spare keycode got a new keysym for them
  };
  // Keys for the longest start of `text` this layout can type: keys of the current layout (with
  // Shift for their second level), else spare keycodes remapped to the character's keysym. A
  // remapped keycode keeps its new keysym until restoreBorrowedKeys(), so clients that read the
  // keymap late still see it. Line feeds type Return, tabs Tab.
  TextKeys prepareText(const QString& text, QString* error = nullptr);
  bool typeKey(const CharacterKey& key, QString* error = nullptr);
  void restoreBorrowedKeys();

  // The keysym that types a code point.
  static std::uint32_t keysymForCodePoint(char32_t codePoint);

 private:
  bool key(std::uint8_t type, std::uint32_t keysym, QString* error);
  bool send(std::uint8_t type, std::uint8_t detail, QPoint position, QString* error);

  std::unique_ptr<XConnection> x_;
  _XCBKeySymbols* symbols_ = nullptr;  // xcb_key_symbols_t
  QList<std::uint8_t> borrowed_;
};

}  // namespace platform::system
