#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "host/hotkey_chord.h"

namespace platform::system {
class GlobalHotkey;
class KeyChordHook;
}  // namespace platform::system

namespace host {

// The one capture hotkey of the host. A text with one main key is grabbed as a combination;
// two or more main keys are watched as a chord over raw key events.
class CaptureHotkey : public QObject {
  Q_OBJECT
 public:
  enum class Mode { None = 0, Registered = 1, Hook = 2 };
  static constexpr int kFirstId = 0x53484B;
  static constexpr int kSecondId = 0x53484C;

  explicit CaptureHotkey(QObject* parent = nullptr);
  ~CaptureHotkey() override;

  // Replaces the current hotkey; on false the current one stays in force.
  bool registerCaptureHotkey(const QString& text);
  void unregisterCaptureHotkey();

  Mode mode() const { return mode_; }
  // The text of the hotkey in force; empty when none is.
  const QString& text() const { return text_; }
  int hotkeyId() const { return hotkeyId_; }
  const HotkeyChord& chord() const { return chord_; }

 signals:
  void pressed();

 private:
  void onChordKeyPressed(int virtualKey);
  void onChordKeyReleased(int virtualKey);
  void deliverChord();
  void dropHook();

  Mode mode_ = Mode::None;
  int hotkeyId_ = 0;
  std::unique_ptr<platform::system::GlobalHotkey> registration_;
  std::unique_ptr<platform::system::KeyChordHook> hook_;
  HotkeyChord chord_;
  QString text_;
};

}  // namespace host
