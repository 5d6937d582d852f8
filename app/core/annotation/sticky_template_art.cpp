#include "app/core/annotation/sticky_template_art.h"

#include <QCryptographicHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {
namespace {

// Bytes of the id's digest, read one after the other; each picks one detail of the picture.
class Traits {
 public:
  explicit Traits(const QString& id) : digest_(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256)) {}
  int next(int range) { return int(uchar(digest_[index_++ % digest_.size()])) % range; }
  double unit() { return next(256) / 255.0; }

 private:
  QByteArray digest_;
  int index_ = 0;
};

QColor tone(int hue, int saturation, int value) { return QColor::fromHsv(((hue % 360) + 360) % 360, saturation, value); }

bool named(const QString& label, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (label.contains(QString::fromUtf8(w))) return true;
  return false;
}

void drawRange(QPainter& p, double w, double h, double base, double height, int peaks, Traits& t, const QColor& c) {
  QPainterPath range(QPointF(0, h));
  range.lineTo(0, h * base);
  for (int i = 0; i < peaks; ++i) {
    const double x0 = w * i / peaks, x1 = w * (i + 1) / peaks;
    range.lineTo((x0 + x1) / 2, h * (base - height * (0.5 + 0.5 * t.unit())));
    range.lineTo(x1, h * (base - height * 0.2 * t.unit()));
  }
  range.lineTo(w, h);
  p.fillPath(range, c);
}

void drawScenery(QPainter& p, double w, double h, int hue, const QString& label, Traits& t) {
  const bool snow = named(label, {"雪", "山", "峰", "顶"});
  drawRange(p, w, h, 0.62, 0.35, 3 + t.next(4), t, tone(hue + 200, 50, 170));
  drawRange(p, w, h, 0.75, 0.25, 2 + t.next(5), t, tone(hue + 120, 120, 120));
  if (snow) {
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawEllipse(QPointF(w * (0.2 + 0.6 * t.unit()), h * 0.3), w * 0.05, h * 0.03);
  }
  if (named(label, {"湖", "江", "池", "海", "泉", "瀑", "沟", "湾"})) {
    QLinearGradient water(0, h * 0.8, 0, h);
    water.setColorAt(0, tone(hue + 190, 140, 230));
    water.setColorAt(1, tone(hue + 210, 180, 150));
    p.fillRect(QRectF(0, h * 0.8, w, h * 0.2), water);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    for (int i = 0; i < 3 + t.next(3); ++i) {
      const double y = h * (0.84 + 0.04 * i);
      p.drawLine(QPointF(w * (0.1 + 0.5 * t.unit()), y), QPointF(w * (0.3 + 0.6 * t.unit()), y));
    }
    p.setPen(Qt::NoPen);
  } else {
    drawRange(p, w, h, 0.9, 0.12, 4 + t.next(4), t, tone(hue + 90, 150, 90));
  }
}

void drawLandmark(QPainter& p, double w, double h, int hue, const QString& label, Traits& t) {
  const QColor wall = tone(hue + 10, 130, 120), roof = tone(hue + 340, 170, 90);
  p.fillRect(QRectF(0, h * 0.88, w, h * 0.12), tone(hue + 30, 60, 110));
  if (named(label, {"桥"})) {
    p.setPen(QPen(wall, h * 0.04));
    p.setBrush(Qt::NoBrush);
    const int arches = 2 + t.next(3);
    for (int i = 0; i < arches; ++i) {
      const double aw = w * 0.8 / arches;
      p.drawArc(QRectF(w * 0.1 + i * aw, h * 0.62, aw, h * 0.4), 0, 180 * 16);
    }
    p.drawLine(QPointF(w * 0.05, h * 0.62), QPointF(w * 0.95, h * 0.62));
    p.setPen(Qt::NoPen);
    return;
  }
  // A tiered building: a pagoda, hall or tower of 1 to 5 storeys, placed by the traits.
  const int storeys = named(label, {"塔", "楼"}) ? 3 + t.next(3) : 1 + t.next(3);
  const double cx = w * (0.3 + 0.4 * t.unit());
  double width = w * (0.25 + 0.15 * t.unit()), y = h * 0.88;
  const double storey = h * 0.55 / storeys;
  for (int i = 0; i < storeys; ++i) {
    p.fillRect(QRectF(cx - width / 2, y - storey * 0.7, width, storey * 0.7), wall);
    QPainterPath eave;
    eave.moveTo(cx - width * 0.65, y - storey * 0.65);
    eave.quadTo(cx, y - storey * 1.15, cx + width * 0.65, y - storey * 0.65);
    eave.closeSubpath();
    p.fillPath(eave, roof);
    y -= storey;
    width *= 0.8;
  }
  for (int i = 0; i < 2 + t.next(4); ++i) {
    const double bw = w * 0.06, bh = h * (0.12 + 0.2 * t.unit()), bx = w * (0.05 + 0.9 * t.unit());
    p.fillRect(QRectF(bx - bw / 2, h * 0.88 - bh, bw, bh), tone(hue + 20, 90, 150));
  }
}

void drawAnimal(QPainter& p, double w, double h, int hue, const QString& label, Traits& t) {
  const bool panda = named(label, {"熊猫"});
  const QColor fur = panda ? QColor(250, 250, 250) : tone(hue + t.next(40), 70 + t.next(120), 230);
  const QColor dark = panda ? QColor(30, 30, 35) : tone(hue, 160, 70);
  const double cx = w * (0.3 + 0.4 * t.unit()), cy = h * 0.62, r = h * (0.2 + 0.06 * t.unit());
  p.setBrush(panda ? dark : fur.darker(115));
  if (named(label, {"兔"})) {
    p.drawEllipse(QRectF(cx - r * 0.9, cy - r * 1.2, r * 0.45, r * 1.3));
    p.drawEllipse(QRectF(cx + r * 0.45, cy - r * 1.2, r * 0.45, r * 1.3));
  } else if (named(label, {"猫", "狗", "柯基", "柴犬", "狐", "大黄"})) {
    for (double side : {-1.0, 1.0}) {
      QPainterPath ear;
      ear.moveTo(cx + side * r * 0.9, cy - r * 0.3);
      ear.lineTo(cx + side * r * 0.65, cy - r * 1.35);
      ear.lineTo(cx + side * r * 0.15, cy - r * 0.75);
      ear.closeSubpath();
      p.drawPath(ear);
    }
  } else {
    p.drawEllipse(QPointF(cx - r * 0.75, cy - r * 0.75), r * 0.32, r * 0.32);
    p.drawEllipse(QPointF(cx + r * 0.75, cy - r * 0.75), r * 0.32, r * 0.32);
  }
  p.setBrush(fur);
  p.drawEllipse(QPointF(cx, cy), r * (1.0 + 0.15 * t.unit()), r);
  if (panda) {
    p.setBrush(dark);
    p.drawEllipse(QPointF(cx - r * 0.38, cy - r * 0.05), r * 0.24, r * 0.3);
    p.drawEllipse(QPointF(cx + r * 0.38, cy - r * 0.05), r * 0.24, r * 0.3);
  }
  p.setBrush(panda ? QColor(255, 255, 255) : dark);
  const double eye = r * (named(label, {"睡"}) ? 0.04 : 0.09);
  p.drawEllipse(QPointF(cx - r * 0.38, cy - r * 0.05), eye * 1.4, eye);
  p.drawEllipse(QPointF(cx + r * 0.38, cy - r * 0.05), eye * 1.4, eye);
  p.setBrush(dark);
  p.drawEllipse(QPointF(cx, cy + r * 0.3), r * 0.1, r * 0.07);
}

void drawFood(QPainter& p, double w, double h, int hue, const QString& label, Traits& t) {
  const double cx = w * (0.3 + 0.4 * t.unit()), cy = h * 0.66;
  p.setBrush(tone(hue, 20, 245));
  p.drawEllipse(QPointF(cx, cy + h * 0.04), w * 0.3, h * 0.13);
  if (named(label, {"串"})) {
    p.setPen(QPen(tone(hue + 30, 80, 120), 4));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(cx - w * 0.25, cy - h * 0.2 + i * 18), QPointF(cx + w * 0.25, cy + h * 0.05 + i * 18));
    p.setPen(Qt::NoPen);
  }
  const int pieces = 1 + t.next(6);
  for (int i = 0; i < pieces; ++i) {
    const double a = 2 * M_PI * i / pieces + t.unit();
    const double spread = pieces == 1 ? 0 : 0.12;
    p.setBrush(tone(hue + t.next(50), 120 + t.next(120), 170 + t.next(80)));
    p.drawEllipse(QPointF(cx + w * spread * std::cos(a), cy + h * spread * 0.5 * std::sin(a)), w * (0.05 + 0.08 * t.unit()),
                  h * (0.05 + 0.05 * t.unit()));
  }
  // Steam over hot dishes.
  if (named(label, {"锅", "汤", "面", "线", "墙", "包", "鸭"})) {
    p.setPen(QPen(QColor(255, 255, 255, 170), 3));
    p.setBrush(Qt::NoBrush);
    for (int i = -1; i <= 1; ++i) {
      QPainterPath steam(QPointF(cx + i * w * 0.06, cy - h * 0.12));
      steam.cubicTo(QPointF(cx + i * w * 0.06 - 12, cy - h * 0.2), QPointF(cx + i * w * 0.06 + 12, cy - h * 0.26),
                    QPointF(cx + i * w * 0.06, cy - h * 0.34));
      p.drawPath(steam);
    }
    p.setPen(Qt::NoPen);
  }
}

}  // namespace

QImage drawStickyTemplateArt(const StickyTemplateOption& option) {
  const bool wide = option.assetPath && option.assetPath->contains(QLatin1String("/wide_"));
  QImage image(wide ? 640 : 480, 360, QImage::Format_ARGB32_Premultiplied);
  Traits t(option.id);
  const StickyTemplateCategory category = stickyTemplateCategoryFor(option);
  const int baseHue = category == StickyTemplateCategory::scenery       ? 150
                      : category == StickyTemplateCategory::food         ? 25
                      : category == StickyTemplateCategory::cuteAnimals  ? 40
                                                                          : 5;
  const int hue = baseHue + t.next(90) - 45;
  const bool night = named(option.label, {"夜", "月"});
  const double w = image.width(), h = image.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, night ? tone(hue + 220, 120, 60) : tone(hue + 180 + t.next(60), 40 + t.next(60), 235));
  sky.setColorAt(1, night ? tone(hue + 250, 90, 120) : tone(hue + t.next(40), 60 + t.next(60), 190 + t.next(50)));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(night ? QColor(250, 245, 210) : tone(hue + 30, 100 + t.next(80), 250));
  const double sun = h * (0.07 + 0.06 * t.unit());
  p.drawEllipse(QPointF(w * (0.1 + 0.8 * t.unit()), h * (0.12 + 0.18 * t.unit())), sun, sun);
  if (night) {
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 12; ++i) p.drawEllipse(QPointF(w * t.unit(), h * 0.5 * t.unit()), 1.5, 1.5);
  }
  switch (category) {
    case StickyTemplateCategory::scenery: drawScenery(p, w, h, hue, option.label, t); break;
    case StickyTemplateCategory::landmarkHumanity: drawLandmark(p, w, h, hue, option.label, t); break;
    case StickyTemplateCategory::cuteAnimals: drawAnimal(p, w, h, hue, option.label, t); break;
    case StickyTemplateCategory::food: drawFood(p, w, h, hue, option.label, t); break;
  }
  return image;
}

}  // namespace app
