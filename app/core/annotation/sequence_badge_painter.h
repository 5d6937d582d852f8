#pragma once

#include "app/core/annotation/mark.h"

#include <QPainter>

namespace app {

// The canvas point the badge is centred on.
QPointF sequenceBadgeCenter(const Mark& mark, const SequenceBadgeStyle& badge);
// The mark's badge, or nothing when it has none.
void paintSequenceBadge(QPainter& painter, const Mark& mark);

// Paints only the badges of a mark list, on a layer of their own.
class SequenceBadgePainter {
 public:
  explicit SequenceBadgePainter(QList<Mark> marks) : marks_(std::move(marks)) {}
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const SequenceBadgePainter& old) const;

 private:
  QList<Mark> marks_;
};

}  // namespace app
