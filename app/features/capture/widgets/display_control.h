#pragma once

#include <QSize>

#include "app/features/capture/widgets/overlay_glass.h"

namespace app {

// "显示器 1" and the virtual desktop's size in physical pixels.
class DisplayControl : public OverlayGlass {
  Q_OBJECT
 public:
  DisplayControl(QSize desktopSize, QWidget* parent = nullptr);
  static QString sizeText(QSize desktopSize);
};

}  // namespace app
