#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "common/expected.h"

class QSocketNotifier;
struct _XCBKeySymbols;

namespace platform::system {

class XConnection;

// Every key press and release on the display, whatever window has the focus
// (XInput2 raw key events), as virtual-key codes: what a multi-key chord needs.
class KeyChordHook : public QObject {
  Q_OBJECT
 public:
  explicit KeyChordHook(QObject* parent = nullptr);
  ~KeyChordHook() override;

  // An error when there is no display ("noDisplay"), it has no XInput 2 ("noXInput2") or refuses
  // the raw key events ("selectEventsFailed").
  common::Expected<void> start();
  void stop();
  bool isActive() const { return active_; }

 signals:
  void keyPressed(int virtualKey);
  void keyReleased(int virtualKey);

 private:
  void readEvents();

  std::unique_ptr<XConnection> x_;
  _XCBKeySymbols* symbols_ = nullptr;  // xcb_key_symbols_t
  std::unique_ptr<QSocketNotifier> notifier_;
  std::uint8_t opcode_ = 0;
  bool active_ = false;
};

}  // namespace platform::system
