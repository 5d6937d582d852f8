#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "common/expected.h"

struct _XCBKeySymbols;

namespace platform::system {

class XConnection;

// Synthetic key and pointer input through XTest, as if from the real devices. Error codes:
// "noDisplay", "eventRefused" (the server refused the event), "noKeyForKeysym", "noSuchButton",
// "noKeyboardMapping", "remapRefused", "noSpareKeycode", "focusElsewhere"; messages start with
// "input synthesis: ".
class InputSynthesis {
 public:
  InputSynthesis();
  ~InputSynthesis();

  bool isValid() const;
  common::Expected<void> keyPress(std::uint32_t keysym);
  common::Expected<void> keyRelease(std::uint32_t keysym);
  common::Expected<void> movePointer(QPoint position);
  // Button 1 is the left one, 3 the right one.
  common::Expected<void> click(int button);
  common::Expected<void> buttonPress(int button);
  common::Expected<void> buttonRelease(int button);

  // One key press and release that makes a character.
  struct CharacterKey {
    std::uint8_t keycode = 0;
    bool shift = false;
    int units = 1;  // UTF-16 code units of the character it types (2 for a surrogate pair)
  };
  struct TextKeys {
    QList<CharacterKey> keys;
    int consumed = 0;  // UTF-16 code units of the text that `keys` type
    bool remapped = false;  // whether a spare keycode got a new keysym for them
  };
  // Keys for the longest start of `text` this layout can type: keys of the current layout (with
  // Shift for their second level), else spare keycodes remapped to the character's keysym. A
  // remapped keycode keeps its new keysym until restoreBorrowedKeys(), so clients that read the
  // keymap late still see it. Line feeds type Return, tabs Tab. An error when not even the first
  // character can be typed (for a non-empty text); a refused remap after some characters ends the
  // keys early and is reported when the next call starts at that character.
  common::Expected<TextKeys> prepareText(const QString& text);
  // Shift goes up even when the key failed; the error is the last step's that failed.
  common::Expected<void> typeKey(const CharacterKey& key);
  void restoreBorrowedKeys();

  // Runs `send` only while the keyboard focus is in `window` (it or a window inside it), with the
  // X server grabbed from the check to the last event: no other client can move the focus or the
  // window in between, so the events reach `window` or are not sent. "focusElsewhere" when it has
  // not. `send` gets the window's frame in root coordinates as read inside the hold.
  common::Expected<void> whileFocusIn(std::uint32_t window,
                                      const std::function<common::Expected<void>(QRect frame)>& send);

  // The keysym that types a code point.
  static std::uint32_t keysymForCodePoint(char32_t codePoint);

 private:
  common::Expected<void> key(std::uint8_t type, std::uint32_t keysym);
  common::Expected<void> send(std::uint8_t type, std::uint8_t detail, QPoint position);

  std::unique_ptr<XConnection> x_;
  _XCBKeySymbols* symbols_ = nullptr;  // xcb_key_symbols_t
  QList<std::uint8_t> borrowed_;
};

}  // namespace platform::system
