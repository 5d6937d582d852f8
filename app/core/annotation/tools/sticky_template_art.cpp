// Generates the sticky template pictures: the catalogue names the files, the artwork itself is
// drawn here (soft gradients and simple shapes per category), so no outside art is needed.
// Usage: sticky_template_art <output root>   (writes <root>/assets/sticky_templates/*.webp)
#include "app/core/annotation/sticky_template_catalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

using app::StickyTemplateCategory;

QColor tone(int hue, int saturation, int value) { return QColor::fromHsv(hue % 360, saturation, value); }

QImage draw(const app::StickyTemplateOption& option) {
  const bool wide = option.assetPath->contains(QLatin1String("/wide_"));
  QImage image(wide ? 640 : 480, 360, QImage::Format_ARGB32_Premultiplied);
  const QByteArray digest = QCryptographicHash::hash(option.id.toUtf8(), QCryptographicHash::Md5);
  const int seed = (uchar(digest[0]) << 8) | uchar(digest[1]);
  const StickyTemplateCategory category = app::stickyTemplateCategoryFor(option);
  const int baseHue = category == StickyTemplateCategory::scenery           ? 150
                      : category == StickyTemplateCategory::food             ? 25
                      : category == StickyTemplateCategory::cuteAnimals      ? 40
                                                                              : 5;
  const int hue = baseHue + seed % 40;
  const double w = image.width(), h = image.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, tone(hue + 180, 60, 235));
  sky.setColorAt(1, tone(hue, 90, 200));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(tone(hue + 30, 120, 250));
  p.drawEllipse(QPointF(w * (0.65 + (seed % 20) / 100.0), h * 0.25), h * 0.11, h * 0.11);
  switch (category) {
    case StickyTemplateCategory::scenery: {
      QPainterPath hills(QPointF(0, h));
      for (int i = 0; i <= 6; ++i) hills.lineTo(w * i / 6, h * (0.55 + 0.15 * ((seed >> i) & 1)));
      hills.lineTo(w, h);
      p.fillPath(hills, tone(hue, 110, 150));
      break;
    }
    case StickyTemplateCategory::landmarkHumanity:
      for (int i = 0; i < 7; ++i) {
        const double bh = h * (0.2 + 0.05 * ((seed >> i) % 5));
        p.fillRect(QRectF(w * 0.08 + i * w * 0.12, h - bh, w * 0.09, bh), tone(hue + 10 * i, 100, 140));
      }
      break;
    case StickyTemplateCategory::cuteAnimals:
      p.setBrush(tone(hue, 40, 250));
      p.drawEllipse(QPointF(w * 0.3, h * 0.65), h * 0.22, h * 0.2);
      p.setBrush(tone(hue, 150, 90));
      p.drawEllipse(QPointF(w * 0.24, h * 0.6), h * 0.025, h * 0.025);
      p.drawEllipse(QPointF(w * 0.36, h * 0.6), h * 0.025, h * 0.025);
      break;
    case StickyTemplateCategory::food:
      p.setBrush(tone(hue, 30, 245));
      p.drawEllipse(QPointF(w * 0.32, h * 0.68), h * 0.3, h * 0.14);
      p.setBrush(tone(hue, 170, 200));
      p.drawEllipse(QPointF(w * 0.32, h * 0.64), h * 0.2, h * 0.08);
      break;
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sticky_template_art <output root>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  if (!root.mkpath(QStringLiteral("assets/sticky_templates"))) {
    std::fprintf(stderr, "sticky_template_art: cannot create %s/assets/sticky_templates\n", argv[1]);
    return 1;
  }
  for (const auto& option : app::stickyTemplatePictures()) {
    const QString path = root.filePath(*option.assetPath);
    if (!draw(option).save(path, "WEBP", 85)) {
      std::fprintf(stderr, "sticky_template_art: cannot write %s (is the WebP image plug-in installed?)\n",
                   qPrintable(path));
      return 1;
    }
  }
  return 0;
}
