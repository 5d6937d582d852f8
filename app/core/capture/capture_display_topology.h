#pragma once

#include <QSizeF>
#include <QString>
#include <QList>

#include <optional>

namespace app {

// An integer rectangle in virtual-desktop pixels.
struct CaptureDisplayBounds {
  qint64 left = 0;
  qint64 top = 0;
  qint64 width = 0;   // positive
  qint64 height = 0;  // positive

  bool operator==(const CaptureDisplayBounds&) const = default;
};

struct CaptureDisplayInfo {
  QString id;
  CaptureDisplayBounds bounds;
  CaptureDisplayBounds workArea;
  qint64 dpiX = 96;
  qint64 dpiY = 96;
};

// What the host answers to "getCaptureDisplayTopology". Only the virtual bounds bind the grab; the
// displays are read to refuse a malformed answer.
struct CaptureDisplayTopology {
  CaptureDisplayBounds virtualBounds;
  QList<CaptureDisplayInfo> displays;

  // The index of the display holding the virtual-desktop point, else of the display nearest to
  // it; none without displays.
  std::optional<qsizetype> displayIndexAt(double x, double y) const;
  // Throws CaptureTopologyChangedException unless the size, each rounded, is the virtual size.
  void validateBitmapSize(QSizeF bitmapSize) const;
};

// Throws CaptureTopologyChangedException unless the live desktop rectangle is the topology's.
void validateVirtualDesktopCapture(qint64 left, qint64 top, qint64 width, qint64 height,
                                   const CaptureDisplayTopology& topology);

// The geometry of one grab.
struct CaptureSessionGeometry {
  CaptureDisplayTopology topology;
  QSizeF bitmapSize;

  void validate() const { topology.validateBitmapSize(bitmapSize); }
};

// A number as a real with one fraction digit at least, as in "1920.0".
QString realText(double value);

}  // namespace app
