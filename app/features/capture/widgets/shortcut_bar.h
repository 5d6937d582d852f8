#pragma once

#include "app/features/capture/widgets/overlay_glass.h"

namespace app {

class OverlayChromeRow;
class SettingsController;
struct SettingsState;

// The key hints at the overlay's bottom left; follows key rebinding at once.
class ShortcutBar : public OverlayGlass {
  Q_OBJECT
 public:
  explicit ShortcutBar(SettingsController* settings, QWidget* parent = nullptr);
  static QStringList hints(const SettingsState& state);

 private:
  void apply(const SettingsState& state);
  OverlayChromeRow* row_;
};

}  // namespace app
