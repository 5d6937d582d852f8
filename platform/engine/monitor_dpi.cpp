#include "platform/engine/monitor_dpi.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace platform {

int monitorDpi(const QScreen* screen) {
  if (!screen) return 96;
  return static_cast<int>(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

int monitorDpiAt(QPoint globalPoint) {
  const QScreen* nearest = QGuiApplication::screenAt(globalPoint);
  if (!nearest) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      const qint64 dx = globalPoint.x() < g.left() ? g.left() - globalPoint.x()
                        : globalPoint.x() > g.right() ? globalPoint.x() - g.right() : 0;
      const qint64 dy = globalPoint.y() < g.top() ? g.top() - globalPoint.y()
                        : globalPoint.y() > g.bottom() ? globalPoint.y() - g.bottom() : 0;
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        nearest = s;
      }
    }
  }
  return monitorDpi(nearest);
}

}  // namespace platform
