#pragma once

#include <QObject>

#include "platform/engine/method_channel.h"

namespace platform {
class Engine;
}

namespace host {

inline constexpr char kVisiblePinnedPaletteProperty[] = "Tolvane.VisiblePinnedColorPalette";

// "app.colorPalette/window" of one sub-window engine: lets a colour palette pin, show, hide and
// step aside for a capture. Lives as a plug-in of that engine, so it ends with the window.
class PaletteWindow : public QObject {
  Q_OBJECT
 public:
  explicit PaletteWindow(platform::Engine& engine);
  ~PaletteWindow() override;

  bool registered() const { return registered_; }
  bool pinned() const { return pinned_; }
  bool visible() const { return visible_; }

 private:
  void handle(const platform::MethodCall& call, const platform::MethodReply& reply);
  QWidget* window() const;
  void applyPinState();
  common::Json snapshot() const;

  platform::Engine& engine_;
  platform::MethodChannel channel_;
  bool registered_ = false;
  bool pinned_ = false;
  bool visible_ = false;
};

}  // namespace host
