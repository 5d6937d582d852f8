#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "app/core/capture/dock_catalog.h"
#include "app/shared/widgets/animated_app_icon.h"

namespace app {

// The glyphs of the capture dock, posed by their motion and sat in their box by the item's profile.
struct DockAnimatedIcon {
  // The light text colour of the overlay's glass panels.
  static constexpr QRgb kColor = 0xFFF4F6FA;

  static AppIcon iconFor(DockItemIcon icon);
  // The horizontal ellipsis of the more button.
  static AppIcon moreIcon();
  static void paint(QPainter& painter, const AppIcon& icon, AppIconMotion motion, double value, const QRectF& box,
                    double size, DockIconProfile profile, const QColor& color = QColor::fromRgba(kColor));
};

}  // namespace app
