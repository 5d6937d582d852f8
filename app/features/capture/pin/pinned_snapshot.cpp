#include "app/features/capture/pin/pinned_snapshot.h"

#include <algorithm>

namespace app {

QRectF pinnedSnapshotMovedRect(const QRectF& rect, QPointF offset, QSizeF page) {
  const double left = std::clamp(rect.left() + offset.x(), 0.0, std::max(0.0, page.width() - rect.width()));
  const double top = std::clamp(rect.top() + offset.y(), 0.0, std::max(0.0, page.height() - rect.height()));
  return {left, top, rect.width(), rect.height()};
}

QRectF pinnedSnapshotResizedRect(const QRectF& rect, QPointF offset, QSizeF page) {
  const double width = std::clamp(rect.width() + offset.x(), kPinnedSnapshotMinSide,
                                  std::max(kPinnedSnapshotMinSide, page.width() - rect.left()));
  const double height = std::clamp(rect.height() + offset.y(), kPinnedSnapshotMinSide,
                                   std::max(kPinnedSnapshotMinSide, page.height() - rect.top()));
  return {rect.left(), rect.top(), width, height};
}

QPointF pinnedSnapshotContextMenuOffset(QPointF point, QSizeF size) {
  const double maxX = std::max(8.0, size.width() - kPinnedSnapshotMenuWidth - 8);
  const double maxY = std::max(8.0, size.height() - kPinnedSnapshotMenuHeight - 8);
  const double x = std::clamp(point.x(), 8.0, maxX);
  const double y = point.y() > maxY ? std::clamp(point.y() - kPinnedSnapshotMenuHeight, 8.0, maxY)
                                    : std::clamp(point.y(), 8.0, maxY);
  return {x, y};
}

}  // namespace app
