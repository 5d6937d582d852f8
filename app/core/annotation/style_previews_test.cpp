#include "app/core/annotation/style_previews.h"

#include "app/core/annotation/sticky_decoration.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace app {
namespace {

QImage blank(QSizeF size) {
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

TEST(StylePreviews, SampleBitmap) {
  const QImage& b = EffectPreviewSource::instance().bitmap;
  EXPECT_EQ(b.pixel(0, 0), qRgb(120, 155, 190));
  EXPECT_EQ(b.pixel(95, 0), qRgb(215, 202, 221));
  EXPECT_EQ(b.pixel(40, 21), qRgb(35, 54, 74));
  EXPECT_EQ(b.pixel(40, 25), qRgb(160, 175, 203));
}

TEST(StylePreviews, DashedStrokeHasTwoDashes) {
  QImage image = blank(kStrokePreviewSize);
  {
    QPainter p(&image);
    paintStrokePreview(p, kStrokePreviewSize, 1, 0xFFFF0000, true);
  }
  auto on = [&](int x) { return qAlpha(image.pixel(x, 8)) + qAlpha(image.pixel(x, 9)) > 200; };
  for (int x : {2, 6, 14, 18}) EXPECT_TRUE(on(x)) << x;
  for (int x : {10, 11, 22, 23}) EXPECT_FALSE(on(x)) << x;
}

TEST(StylePreviews, EveryPreviewRenders) {
  for (int i = 0; i < 4; ++i) {
    QImage mosaic = blank(kEffectPreviewSize), blur = blank(kEffectPreviewSize), sticky = blank({48, 27});
    QPainter pm(&mosaic), pb(&blur), ps(&sticky);
    paintMosaicPreview(pm, kEffectPreviewSize, MosaicPattern(i));
    paintBlurPreview(pb, kEffectPreviewSize, BlurPattern(i));
    paintStickyTemplatePreview(ps, {48, 27}, {StickyTemplate(i), std::nullopt, std::nullopt, false}, nullptr);
    pm.end();
    pb.end();
    ps.end();
    EXPECT_EQ(qAlpha(mosaic.pixel(12, 9)), 255) << i;
    EXPECT_EQ(qAlpha(blur.pixel(12, 9)), 255) << i;
    EXPECT_EQ(qAlpha(sticky.pixel(24, 13)), 255) << i;
  }
  QImage opacity = blank(kOpacityPreviewSize);
  QPainter po(&opacity);
  paintOpacityPreview(po, kOpacityPreviewSize, 0xFFFF0000, 1.0);
  po.end();
  EXPECT_EQ(opacity.pixel(8, 8), 0xFFFF0000u);
}

TEST(StickyDecoration, OpacityZeroDrawsNothing) {
  QImage image = blank({80, 80});
  {
    QPainter p(&image);
    paintStickyDecoration(p, QRectF(0, 0, 80, 80), StickyTemplate::journal, 0.0);
  }
  for (int y = 0; y < 80; y += 3)
    for (int x = 0; x < 80; x += 3) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

}  // namespace
}  // namespace app
