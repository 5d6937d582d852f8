#pragma once

#include "app/core/annotation/mark_style.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <optional>

namespace app {

// The text a new sticky note starts with, selected in its editor so that typing replaces it.
QString stickyPlaceholderText();

// Exact comparisons: QPointF and QRectF compare fuzzily, marks compare numerically.
bool samePoint(const QPointF& a, const QPointF& b);
bool sameRect(const QRectF& a, const QRectF& b);

struct MarkStrokePoint {
  QPointF position;
  std::optional<double> pressure;  // 0..1, only from a stylus with a valid range

  bool operator==(const MarkStrokePoint& other) const {
    return samePoint(position, other.position) && pressure == other.pressure;
  }
};

struct SequenceBadgeChanges {
  std::optional<SequenceBadgeShape> shape;
  std::optional<qint64> number;
  std::optional<bool> autoIncrement;
  std::optional<QRgb> backgroundColor;
  std::optional<double> size;
  std::optional<QPointF> normalizedAnchor;
};

struct SequenceBadgeStyle {
  SequenceBadgeShape shape = SequenceBadgeShape::circle;
  qint64 number = 1;
  bool autoIncrement = true;
  QRgb foregroundColor = 0xFFFFFFFF;
  QRgb backgroundColor = 0xFF2563EB;
  double size = 22.0;
  QPointF normalizedAnchor{0.0, 0.0};

  // foregroundColor is always kept.
  SequenceBadgeStyle copyWith(const SequenceBadgeChanges& changes) const;

  bool operator==(const SequenceBadgeStyle& other) const {
    return shape == other.shape && number == other.number && autoIncrement == other.autoIncrement &&
           foregroundColor == other.foregroundColor && backgroundColor == other.backgroundColor &&
           size == other.size && samePoint(normalizedAnchor, other.normalizedAnchor);
  }
};

struct MarkChanges {
  std::optional<QRectF> rect;
  std::optional<MarkStyle> style;
  std::optional<QString> text;
  std::optional<SequenceBadgeStyle> sequenceBadge;
  bool clearSequenceBadge = false;  // wins over sequenceBadge
  std::optional<QList<MarkStrokePoint>> strokePoints;
};

// One annotation. Immutable: id, type and pathPoints never change through copyWith; the point
// lists are implicitly shared, so copies cost nothing.
struct Mark {
  QString id;
  MarkType type = MarkType::rect;
  QRectF rect;
  MarkStyle style;
  std::optional<QString> text;
  std::optional<SequenceBadgeStyle> sequenceBadge;
  QList<MarkStrokePoint> strokePoints;  // absolute
  QList<QPointF> pathPoints;            // normalised to rect

  Mark copyWith(const MarkChanges& changes) const;

  bool operator==(const Mark& other) const;
};

std::size_t qHash(const MarkStrokePoint& point, std::size_t seed = 0) noexcept;
std::size_t qHash(const SequenceBadgeStyle& badge, std::size_t seed = 0) noexcept;
std::size_t qHash(const Mark& mark, std::size_t seed = 0) noexcept;

}  // namespace app
