#include "app/core/annotation/mark.h"

#include <QHashFunctions>

#include "common/field_changes.h"

namespace app {

QString stickyPlaceholderText() { return QStringLiteral("添加便签"); }


namespace {

std::size_t hashPoint(const QPointF& p, std::size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, p.x());
  return combine(seed, p.y());
}

std::size_t hashRect(const QRectF& r, std::size_t seed) {
  QtPrivate::QHashCombine combine;
  for (double v : {r.left(), r.top(), r.width(), r.height()}) seed = combine(seed, v);
  return seed;
}

template <class T, class Eq>
bool sameList(const QList<T>& a, const QList<T>& b, Eq eq) {
  if (a.constData() == b.constData() && a.size() == b.size()) return true;
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!eq(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

bool samePoint(const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); }

bool sameRect(const QRectF& a, const QRectF& b) {
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

SequenceBadgeStyle SequenceBadgeStyle::copyWith(const SequenceBadgeChanges& c) const {
  using common::applyChange;
  SequenceBadgeStyle s = *this;
  applyChange(s.shape, c.shape);
  applyChange(s.number, c.number);
  applyChange(s.autoIncrement, c.autoIncrement);
  applyChange(s.backgroundColor, c.backgroundColor);
  applyChange(s.size, c.size);
  applyChange(s.normalizedAnchor, c.normalizedAnchor);
  return s;
}

Mark Mark::copyWith(const MarkChanges& c) const {
  using common::applyChange;
  Mark m = *this;
  applyChange(m.rect, c.rect);
  applyChange(m.style, c.style);
  applyChange(m.text, c.text);
  applyChange(m.sequenceBadge, c.sequenceBadge);
  if (c.clearSequenceBadge) m.sequenceBadge.reset();
  applyChange(m.strokePoints, c.strokePoints);
  return m;
}

bool Mark::operator==(const Mark& o) const {
  return id == o.id && type == o.type && sameRect(rect, o.rect) && style == o.style && text == o.text &&
         sequenceBadge == o.sequenceBadge &&
         sameList(strokePoints, o.strokePoints, std::equal_to<MarkStrokePoint>()) &&
         sameList(pathPoints, o.pathPoints, samePoint);
}

std::size_t qHash(const MarkStrokePoint& p, std::size_t seed) noexcept {
  QtPrivate::QHashCombine combine;
  seed = hashPoint(p.position, seed);
  return combine(seed, p.pressure ? ::qHash(*p.pressure) + 1 : 0);
}

std::size_t qHash(const SequenceBadgeStyle& b, std::size_t seed) noexcept {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, int(b.shape));
  seed = combine(seed, b.number);
  seed = combine(seed, b.autoIncrement);
  seed = combine(seed, b.foregroundColor);
  seed = combine(seed, b.backgroundColor);
  seed = combine(seed, b.size);
  return hashPoint(b.normalizedAnchor, seed);
}

std::size_t qHash(const Mark& m, std::size_t seed) noexcept {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, m.id);
  seed = combine(seed, int(m.type));
  seed = hashRect(m.rect, seed);
  seed = combine(seed, qHash(m.style));
  seed = combine(seed, m.text ? qHash(*m.text) + 1 : 0);
  seed = combine(seed, m.sequenceBadge ? qHash(*m.sequenceBadge) + 1 : 0);
  std::size_t strokes = 0;
  for (const auto& p : m.strokePoints) strokes = qHash(p, strokes);
  std::size_t paths = 0;
  for (const auto& p : m.pathPoints) paths = hashPoint(p, paths);
  seed = combine(seed, strokes);
  return combine(seed, paths);
}

}  // namespace app
