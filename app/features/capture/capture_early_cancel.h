#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace platform::system {
class GlobalHotkey;
}

namespace app {

class CaptureController;
struct CaptureState;

// The cancel key of a capture that is still coming up. Until the overlay has the keyboard, keys
// reach whatever window had it: the key is held for us on the root window from the start of a
// capture until the overlay's window has the focus, and a press meanwhile cancels the capture as
// soon as it can be cancelled.
class CaptureEarlyCancel : public QObject {
  Q_OBJECT
 public:
  // `cancelBinding` gives the stored text of the cancel action ("ESC"), none when unbound;
  // `surface` the window that becomes the capture surface.
  CaptureEarlyCancel(CaptureController& controller, std::function<std::optional<QString>()> cancelBinding,
                     std::function<QWindow*()> surface, QObject* parent = nullptr);
  ~CaptureEarlyCancel() override;

  struct KeyCombination {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;  // platform::system::GlobalHotkey's modifier bits
    bool operator==(const KeyCombination&) const = default;
  };
  // The X key combination of a binding with one main key; none for chords and keys without one.
  static std::optional<KeyCombination> combinationFor(const QString& binding);

  bool holdingKey() const;

 private:
  void onState(const CaptureState& state);
  void onFocusWindowChanged();
  void hold();
  void release();
  void pressed();

  CaptureController& controller_;
  std::function<std::optional<QString>()> cancelBinding_;
  std::function<QWindow*()> surface_;
  std::unique_ptr<platform::system::GlobalHotkey> key_;
  bool cancelPending_ = false;
};

}  // namespace app
