#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

namespace platform::system {

// The pixels of the whole virtual desktop, rows top-down, bytes B, G, R, A with
// alpha 255; `bounds` is the desktop's rectangle (its origin is the virtual origin).
struct DesktopImage {
  QRect bounds;
  QByteArray bgra;
};

class DesktopGrab {
 public:
  // The live virtual-desktop rectangle (the root window); empty on failure.
  static QRect virtualDesktopBounds(QString* error = nullptr);
  // Each monitor's rectangle in virtual-desktop pixels, from RandR.
  static QList<QRect> monitorRects(QString* error = nullptr);
  // Copies the root window; false with `error` when the display cannot be read.
  static bool grab(DesktopImage& image, QString* error = nullptr);
};

}  // namespace platform::system
