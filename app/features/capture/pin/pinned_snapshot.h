#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace app {

// A region of the frozen desktop pinned over the overlay: what it shows and copies (the
// selection when it was pinned) and where its card lies now, both in page coordinates.
struct PinnedSnapshot {
  QRectF sourceRect;
  QRectF cardRect;

  PinnedSnapshot withCardRect(const QRectF& rect) const { return {sourceRect, rect}; }
};

enum class PinnedSnapshotMenuAction { edit, copy, unpin };

inline constexpr double kPinnedSnapshotMinSide = 48;
inline constexpr double kPinnedSnapshotMenuWidth = 148;
inline constexpr double kPinnedSnapshotMenuHeight = 118;

// The rectangle moved by `offset`, kept inside the page (a rectangle larger than the page stays at 0).
QRectF pinnedSnapshotMovedRect(const QRectF& rect, QPointF offset, QSizeF page);
// The rectangle grown by `offset` from its top-left corner: at least 48 each way, at most to the
// page's right and bottom edges.
QRectF pinnedSnapshotResizedRect(const QRectF& rect, QPointF offset, QSizeF page);
// The menu's top-left corner for a right click at `point` in an area of `size`: 8 from the edges,
// and above the pointer when it would not fit below.
QPointF pinnedSnapshotContextMenuOffset(QPointF point, QSizeF size);

}  // namespace app
