#pragma once

#include "app/features/capture/widgets/overlay_glass.h"

namespace app {

class OverlayChromeRow;
class SettingsController;
struct SettingsState;

// The product mark and name with the exit and finish keys; follows key rebinding at once.
class OverlayTopBar : public OverlayGlass {
  Q_OBJECT
 public:
  explicit OverlayTopBar(SettingsController* settings, QWidget* parent = nullptr);
  static QStringList hints(const SettingsState& state);

 private:
  void apply(const SettingsState& state);
  OverlayChromeRow* row_;
};

}  // namespace app
