#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "common/expected.h"

class QSocketNotifier;
struct _XCBKeySymbols;

namespace platform::system {

class XConnection;

// One key combination grabbed on the root window, so that it reaches us whatever
// window has the focus. Held keys do not repeat the signal.
class GlobalHotkey : public QObject {
  Q_OBJECT
 public:
  // X modifier bits of the combination.
  enum Modifier : std::uint16_t { Shift = 0x1, Control = 0x4, Alt = 0x8, Super = 0x40 };

  explicit GlobalHotkey(QObject* parent = nullptr);
  ~GlobalHotkey() override;

  // Replaces nothing: fails while a combination is registered ("hotkeyRegistered"). Other errors:
  // "noDisplay", "noKeyForKeysym" when the key has no key code, "hotkeyTaken" when someone else
  // holds the combination already, "grabRefused" when the server refuses otherwise.
  common::Expected<void> registerHotkey(std::uint32_t keysym, std::uint16_t modifiers);
  void unregisterHotkey();
  bool isRegistered() const { return keycode_ != 0; }

 signals:
  void pressed();

 private:
  void readEvents();
  std::uint16_t lockMasks() const;

  std::unique_ptr<XConnection> x_;
  _XCBKeySymbols* symbols_ = nullptr;  // xcb_key_symbols_t
  std::unique_ptr<QSocketNotifier> notifier_;
  std::uint8_t keycode_ = 0;
  std::uint16_t modifiers_ = 0;
  bool down_ = false;
  std::uint32_t releaseTime_ = 0;
};

}  // namespace platform::system
