#include "app/core/annotation/sticky_decoration.h"

#include "app/core/annotation/painter_primitives.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

struct Figures {
  QPainter& p;
  double k;

  void line(QPointF a, QPointF b, QRgb color, double alpha, double width, Qt::PenCapStyle cap = Qt::FlatCap) {
    p.setPen(QPen(withOpacity(color, alpha * k), width, Qt::SolidLine, cap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
  }
  void fill(const QPainterPath& path, QRgb color, double alpha) { p.fillPath(path, withOpacity(color, alpha * k)); }
  void oval(QPointF centre, double w, double h, QRgb color, double alpha) {
    QPainterPath path;
    path.addEllipse(centre, w / 2, h / 2);
    fill(path, color, alpha);
  }
  void circle(QPointF centre, double r, QRgb color, double alpha) { oval(centre, 2 * r, 2 * r, color, alpha); }
  void polygon(std::initializer_list<QPointF> points, QRgb color, double alpha) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    fill(path, color, alpha);
  }
  void rect(const QRectF& r, QRgb color, double alpha, double radius = 0) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    fill(path, color, alpha);
  }
};

constexpr QRgb kSlate = 0xFF334155;
constexpr QRgb kWhite = 0xFFFFFFFF;

}  // namespace

void paintStickyDecoration(QPainter& painter, const QRectF& r, StickyTemplate stickyTemplate, double opacity,
                           const QRectF& keepClear) {
  const double u = std::clamp(std::min(r.width(), r.height()), 20.0, 160.0) / 80.0;
  const double k = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
  const double L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
  painter.save();
  painter.setClipRect(r, Qt::IntersectClip);
  // No figure runs through the letters: the text's block and a small margin stay bare.
  if (!keepClear.isEmpty()) {
    QPainterPath bare;
    bare.addRect(r);
    QPainterPath text;
    text.addRoundedRect(keepClear.adjusted(-4, -4, 4, 4), 4, 4);
    painter.setClipPath(bare.subtracted(text), Qt::IntersectClip);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  Figures f{painter, k};
  switch (stickyTemplate) {
    case StickyTemplate::plain:
      f.polygon({{R - 26 * u, T}, {R, T}, {R, T + 26 * u}}, kWhite, 0.3);
      // The ruled lines sit at the foot: under the first lines they ran through the note's text.
      f.line({L + 18 * u, B - 18 * u}, {R - 36 * u, B - 18 * u}, kSlate, 0.36, 1.2 * u);
      f.line({L + 18 * u, B - 10 * u}, {R - 48 * u, B - 10 * u}, kSlate, 0.75, 1.2 * u);
      break;
    case StickyTemplate::panda: {
      f.line({R - 28 * u, T + 6 * u}, {R - 28 * u, B - 3 * u}, 0xFF4C8A63, 0.68, 3 * u, Qt::RoundCap);
      f.line({R - 18 * u, T + 16 * u}, {R - 18 * u, B - 3 * u}, 0xFF4C8A63, 0.68, 3 * u, Qt::RoundCap);
      f.oval({R - 34 * u, T + 12 * u}, 6 * u, 14 * u, 0xFF6FAD73, 0.72);
      f.oval({R - 13 * u, T + 11 * u}, 6 * u, 14 * u, 0xFF6FAD73, 0.72);
      const QPointF P(R - 27 * u, B - 20 * u);
      f.circle(P, 12 * u, kWhite, 0.9);
      f.circle(P + QPointF(-8 * u, -8 * u), 4 * u, kSlate, 0.36);
      f.circle(P + QPointF(8 * u, -8 * u), 4 * u, kSlate, 0.36);
      f.oval(P + QPointF(-4 * u, -u), 7 * u, 5 * u, kSlate, 0.36);
      f.oval(P + QPointF(4 * u, -u), 7 * u, 5 * u, kSlate, 0.36);
      f.circle(P + QPointF(0, 4 * u), 2 * u, kSlate, 0.36);
      break;
    }
    case StickyTemplate::chengdu: {
      const double heights[] = {18, 28, 15, 34, 22, 14};
      for (int i = 0; i < 6; ++i) {
        const double left = L + (14 + 14 * i) * u, top = B - heights[i] * u;
        f.rect(QRectF(left, top, 12 * u, heights[i] * u), 0xFFB65E55, 0.48);
        f.rect(QRectF(left + 3 * u, top + 5 * u, 2 * u, 3 * u), kWhite, 0.24);
      }
      f.polygon({{L + 18 * u, B - 10 * u}, {L + 35 * u, B - 42 * u}, {L + 52 * u, B - 10 * u}}, 0xFF7E403A, 0.55);
      f.line({L + 35 * u, B - 42 * u}, {L + 35 * u, B - 51 * u}, 0xFF7E403A, 0.65, 2 * u);
      f.circle({R - 17 * u, T + 18 * u}, 8 * u, 0xFFD15F52, 0.82);
      f.circle({R - 20 * u, T + 16 * u}, 2 * u, kWhite, 0.82);
      break;
    }
    case StickyTemplate::journal:
      for (double y = T + 18 * u; y < B - 8 * u; y += 10 * u) f.line({L + 12 * u, y}, {R - 14 * u, y}, 0xFF9D6E58, 0.35, u);
      f.rect(QRectF(QPointF(L + 12 * u, T - 4 * u), QPointF(L + 44 * u, T + 8 * u)), 0xFFE8B07C, 0.72, 2 * u);
      f.circle({R - 19 * u, B - 17 * u}, 9 * u, 0xFFDE836C, 0.48);
      f.line({R - 25 * u, B - 17 * u}, {R - 13 * u, B - 17 * u}, kWhite, 0.8, 1.5 * u);
      break;
  }
  painter.restore();
}

}  // namespace app
