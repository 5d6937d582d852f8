#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/blur_effects.h"
#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/mark_raster_cache.h"
#include "app/core/annotation/mosaic_effects.h"
#include "app/core/annotation/selection_painter.h"
#include "app/core/annotation/sequence_badge_painter.h"
#include "app/core/annotation/sticky_template_art.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace app {
namespace {

int argc = 1;
char name[] = "annotation_painter_test";
char* argv[] = {name, nullptr};
QGuiApplication& application() {
  static QGuiApplication instance(argc, argv);
  return instance;
}

Mark mark(const char* id, MarkType type, QRectF rect, MarkStyle style) {
  return Mark{id, type, rect, style, {}, {}, {}, {}};
}

QImage canvas(int w, int h, QRgb fill) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

QImage paint(QImage image, AnnotationPainterInputs inputs) {
  QPainter painter(&image);
  AnnotationPainter(std::move(inputs)).paint(painter, image.size());
  return image;
}

TEST(AnnotationPainter, SolidMaskCoversMarksAboveIt) {
  application();
  const QRectF area(10, 10, 30, 30);
  const MarkStyle red = MarkStyle::withColor(0xFFFF0000).copyWith({.fillMode = MarkFillMode::filled, .fillOpacity = 1.0});
  for (auto pattern : {MosaicPattern::solid, MosaicPattern::pixel}) {
    AnnotationPainterInputs in;
    in.marks = {mark("mask", MarkType::mask, area, MarkStyle::withColor(0).copyWith({.mosaicPattern = pattern})),
                mark("rect", MarkType::rect, area, red)};
    in.sourceBitmap = canvas(60, 60, 0xFFFFFFFF);
    const QImage out = paint(canvas(60, 60, 0xFFFFFFFF), in);
    EXPECT_EQ(out.pixel(25, 25), pattern == MosaicPattern::solid ? 0xFF202734u : 0xFFFF0000u);
  }
}

TEST(AnnotationPainter, APictureNoteWithoutItsPictureKeepsItsBodyOnWhite) {
  application();
  AnnotationPainterInputs in;
  Mark note = mark("s", MarkType::sticky, QRectF(0, 0, 160, 90), defaultMarkStyle(MarkType::sticky));
  note.text = QString();
  in.marks = {note};
  const QImage out = paint(canvas(160, 90, 0xFFFFFFFF), in);
  // A corner pixel that the decoration leaves alone shows the note's body, not the white page.
  const QColor body = QColor::fromRgba(out.pixel(20, 80));
  EXPECT_LT(body.blue(), 200) << "the yellow body over white has little blue";
}

// The built-in decorations ran through the note's letters: the text's block stays bare. The
// text is drawn at zero opacity, so every pixel there is the body's own.
TEST(AnnotationPainter, StickyDecorationsStayOffTheText) {
  application();
  for (StickyTemplate decoration : {StickyTemplate::plain, StickyTemplate::panda, StickyTemplate::chengdu, StickyTemplate::journal}) {
    MarkStyle style = defaultMarkStyle(MarkType::sticky).copyWith({.textOpacity = 0.0});
    style.stickyTemplate = decoration;
    style.stickyBackgroundMode = StickyBackgroundMode::solid;
    Mark note = mark("s", MarkType::sticky, QRectF(0, 0, 260, 170), style);
    note.text = QStringLiteral("把这一段改成更短的句子，顺便检查标点符号和段落格式，明天一早交给设计组。");
    AnnotationPainterInputs in;
    in.marks = {note};
    const QImage out = paint(canvas(260, 170, 0xFFFFFFFF), in);
    Mark bare = note;
    bare.text = QString();
    in.marks = {bare};
    const QImage decorated = paint(canvas(260, 170, 0xFFFFFFFF), in);
    const QRgb body = out.pixel(14, 14);
    // Three full lines of 16 px text from (12, 12), each more than 208 px long.
    int marked = 0;
    for (int y = 14; y < 68; ++y)
      for (int x = 14; x < 220; ++x) marked += out.pixel(x, y) != body;
    EXPECT_EQ(marked, 0) << "the decoration of template " << int(decoration) << " runs through the text";
    int art = 0;
    for (int y = 0; y < 170; ++y)
      for (int x = 0; x < 260; ++x) art += decorated.pixel(x, y) != out.pixel(x, y);
    if (decoration != StickyTemplate::plain) EXPECT_GT(art, 0) << "without text the figure may use the whole note";
  }
}

TEST(StickyTemplateArt, EveryTemplateHasAPictureOfItsOwn) {
  application();
  QList<QImage> thumbnails;
  for (const StickyTemplateOption& option : stickyTemplatePictures()) {
    const QImage art = drawStickyTemplateArt(option);
    ASSERT_EQ(art.size(), QSize(option.assetPath->contains(QLatin1String("/wide_")) ? 640 : 480, 360)) << option.id.toStdString();
    thumbnails.append(art.scaled(32, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32));
  }
  // Pairwise, the thumbnails differ by more than a shade on average.
  for (int a = 0; a < thumbnails.size(); ++a) {
    for (int b = a + 1; b < thumbnails.size(); ++b) {
      double difference = 0;
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 32; ++x) {
          const QRgb p = thumbnails[a].pixel(x, y), q = thumbnails[b].pixel(x, y);
          difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
      EXPECT_GT(difference / (32 * 18 * 3), 4.0)
          << stickyTemplatePictures()[a].id.toStdString() << " and " << stickyTemplatePictures()[b].id.toStdString();
    }
  }
}

TEST(AnnotationPainter, SelectionFrameBadgesAndPlaceholders) {
  application();
  AnnotationPainterInputs in;
  Mark text = mark("t", MarkType::text, QRectF(10, 40, 40, 20), MarkStyle::withColor(0xFF000000));
  text.sequenceBadge = SequenceBadgeStyle{};
  in.marks = {text, mark("b", MarkType::blur, QRectF(0, 0, 20, 20), MarkStyle::withColor(0))};
  in.selectedMarkId = QStringLiteral("t");
  const QImage out = paint(canvas(120, 100, 0xFF000000), in);
  EXPECT_GT(qRed(out.pixel(7, 35)), 60);  // frame 5 outside the rectangle, dash starts at the corner
  EXPECT_GT(qRed(out.pixel(7, 34)), 60);
  EXPECT_NE(out.pixel(10, 10), 0xFF000000u);  // placeholder blur without a source
  // Text mark at left 10, top 40 with a 22 badge: placed above since top >= 30.
  EXPECT_EQ(sequenceBadgeCenter(text, *text.sequenceBadge), QPointF(11, 40 - 8 - 11));
  EXPECT_EQ(sequenceBadgeCenter(text.copyWith({.rect = QRectF(10, 20, 40, 20)}), *text.sequenceBadge), QPointF(50 + 8 + 11, 31));
  in.paintSequenceBadges = false;
  in.selectedMarkId.reset();
  const QImage noBadge = paint(canvas(120, 100, 0xFF000000), in);
  EXPECT_EQ(noBadge.pixel(4, 21), 0xFF000000u);
  EXPECT_NE(out.pixel(4, 21), 0xFF000000u);
}

TEST(SequenceBadge, AnchorsOutsideTheMark) {
  Mark m = mark("m", MarkType::rect, QRectF(QPointF(100, 100), QPointF(200, 150)), MarkStyle{});
  EXPECT_EQ(sequenceBadgeCenter(m, SequenceBadgeStyle{}.copyWith({.normalizedAnchor = QPointF(-0.5, 0.5)})), QPointF(73, 125));
  EXPECT_EQ(sequenceBadgeCenter(m, SequenceBadgeStyle{}.copyWith({.normalizedAnchor = QPointF(-0.2, 0.5)})), QPointF(81, 125));
}

TEST(MosaicEffects, AlphaWeightedAverages) {
  QImage bitmap(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bitmap.setPixel(x, y, x < 4 ? 0x00000000 : 0xFFFF0000);
  EXPECT_EQ(averageColor(bitmap, QRectF(0, 0, 8, 8), 1, 1), qRgba(255, 0, 0, 128));
  EXPECT_EQ(averageColor(bitmap, QRectF(0, 0, 4, 8), 1, 1), 0u);
  EXPECT_EQ(averageColor(bitmap, QRectF(6, 0, 40, 8), 1, 1), 0xFFFF0000u);  // past the right edge
  EXPECT_EQ(mosaicTileSize(MarkStyle{}.copyWith({.mosaicIntensity = EffectIntensity::low})), 7.5);
  EXPECT_EQ(mosaicTileSize(MarkStyle{}.copyWith({.mosaicSize = 2, .mosaicIntensity = EffectIntensity::low})), 4.0);
  EXPECT_EQ(mosaicTileSize(MarkStyle{}.copyWith({.mosaicSize = 100})), 48.0);
  QImage empty;
  QImage target = canvas(10, 10, 0xFFFFFFFF);
  QPainter p(&target);
  EXPECT_FALSE(paintSourceMosaic(p, QRectF(0, 0, 5, 5), empty, MarkStyle{}, QSizeF(10, 10)));
  EXPECT_FALSE(paintSourceMosaic(p, QRectF(0, 0, 5, 5), QImage(0, 0, QImage::Format_ARGB32), MarkStyle{}, QSizeF(10, 10)));
}

// Opaque whole-pixel tiles take the stretched path, with the tiles kept from the latest mosaic;
// it must fill what the tiles' own fills do.
TEST(MosaicEffects, StretchedTilesMatchTileFills) {
  QImage bitmap(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) bitmap.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53) % 256));
  const MarkStyle style = MarkStyle{}.copyWith({.mosaicPattern = MosaicPattern::pixel, .mosaicSize = 8});
  const double t = mosaicTileSize(style);
  // Grown and shrunk from one corner, the tiles kept from the frame before, then elsewhere.
  MosaicTileCache tiles;
  for (const QRectF rect : {QRectF(3, 5, 37, 23), QRectF(3, 5, 61, 43), QRectF(3, 5, 20, 9), QRectF(3, 5, 61, 43),
                            QRectF(0, 0, 64, 48), QRectF(10, 7, 5, 3)}) {
    QImage drawn = canvas(70, 52, 0xFFFFFFFF), want = drawn;
    {
      QPainter p(&drawn);
      p.translate(2, 1);
      ASSERT_TRUE(paintSourceMosaic(p, rect, bitmap, style, QSizeF(64, 48), &tiles));
    }
    {
      QPainter p(&want);
      p.translate(2, 1);
      p.setClipRect(rect);
      for (double y = rect.top(); y < rect.bottom(); y += t)
        for (double x = rect.left(); x < rect.right(); x += t) {
          const QRectF tile(x, y, std::min(t, rect.right() - x), std::min(t, rect.bottom() - y));
          p.fillRect(tile, QColor::fromRgba(averageColor(bitmap, tile, 1, 1)));
        }
    }
    EXPECT_EQ(drawn, want) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
  }
}

// A blur cut from the picture blurred once shows what the blur of the mark's area shows, for
// every rectangle, and the cache blurs the picture once per strength.
TEST(BlurEffects, CachedBlurMatchesTheAreaBlur) {
  QImage image(320, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) image.setPixel(x, y, ((x / 16 + y / 16) % 2) ? qRgb(240, x % 256, 30) : qRgb(20, 60, y));
  const MarkStyle style = MarkStyle{}.copyWith({.blurPattern = BlurPattern::soft, .blurRadius = 8});
  BlurredSourceCache cache;
  for (const QRectF rect : {QRectF(40, 30, 100, 60), QRectF(41, 33, 157, 90), QRectF(0, 0, 320, 200)}) {
    QImage cached = canvas(320, 200, 0xFFFFFFFF), fresh = cached;
    {
      QPainter p(&cached);
      ASSERT_TRUE(paintSourceBlur(p, rect, image, style, QSizeF(320, 200), &cache));
    }
    {
      QPainter p(&fresh);
      ASSERT_TRUE(paintSourceBlur(p, rect, image, style, QSizeF(320, 200)));
    }
    int worst = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const QRgb a = cached.pixel(x, y), b = fresh.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, 6) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
  }
  EXPECT_EQ(cache.entryCount(), 1);
  QImage other = image.copy();
  other.setPixel(0, 0, 0xFF000000);
  QImage target = canvas(320, 200, 0xFFFFFFFF);
  QPainter p(&target);
  paintSourceBlur(p, QRectF(10, 10, 50, 50), other, style, QSizeF(320, 200), &cache);
  paintSourceBlur(p, QRectF(10, 10, 50, 50), other, style.copyWith({.blurRadius = 16}), QSizeF(320, 200), &cache);
  EXPECT_EQ(cache.entryCount(), 2);  // the first picture's copy went with it
}

QImage checker(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, ((x / 16 + y / 16) % 2) ? qRgb(240, x % 256, 30) : qRgb(20, 60, y % 256));
  return image;
}

// A draft over an opaque picture is drawn without a layer of its own; the mark it becomes is
// drawn through one (and kept). Both must show the same pixels, so placing it changes nothing.
TEST(AnnotationPainter, ABlurDraftOverAnOpaquePictureDrawsWhatItsPlacedMarkDraws) {
  application();
  const QImage image = checker(320, 200);
  for (const BlurPattern pattern : {BlurPattern::hard, BlurPattern::soft, BlurPattern::glass, BlurPattern::bokeh}) {
    for (const QRectF rect : {QRectF(40.5, 30.25, 100, 60), QRectF(0, 0, 320, 200), QRectF(300, 190, 40, 30)}) {
      const Mark blur = mark("b", MarkType::blur, rect, MarkStyle{}.copyWith({.blurPattern = pattern, .blurRadius = 10}));
      BlurredSourceCache blurred;
      MarkRasterCache rasters;
      AnnotationPainterInputs draft{.draftMark = blur, .sourceBitmap = image, .sourceImage = image, .blurredSources = &blurred};
      AnnotationPainterInputs placed{.marks = {blur}, .sourceBitmap = image, .sourceImage = image,
                                     .rasterCache = &rasters, .blurredSources = &blurred};
      EXPECT_EQ(paint(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), draft),
                paint(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), placed))
          << int(pattern) << " " << rect.x() << "," << rect.y();
    }
  }
}

// The overlay repaints only what changed while a blur is dragged out, when its pixels do not
// depend on the rectangle: then two rectangles must agree wherever both cover, up to the bands
// along their edges that it repaints too.
TEST(BlurEffects, WhereBlurPixelsAreIndependentOfTheRectangleTwoRectanglesAgree) {
  application();
  const QImage image = checker(320, 200);
  const QSizeF size(320, 200);
  for (const MarkStyle style : {MarkStyle{}.copyWith({.blurPattern = BlurPattern::hard, .blurRadius = 8}),
                                MarkStyle{}.copyWith({.blurPattern = BlurPattern::glass, .blurRadius = 20})}) {
    ASSERT_TRUE(blurPixelsIndependentOfRect(image, style, size));
    BlurredSourceCache cache;
    const QList<QRectF> rects = {QRectF(10, 10, 60, 40), QRectF(10, 10, 250.5, 170.25), QRectF(5.5, 20, 300, 100),
                                 QRectF(0, 0, 320, 200)};
    QList<QImage> frames;
    for (const QRectF& rect : rects) {
      QImage frame = canvas(320, 200, 0xFFFFFFFF);
      QPainter p(&frame);
      ASSERT_TRUE(paintSourceBlur(p, rect, image, style, size, &cache));
      frames.append(frame);
    }
    for (int a = 0; a < rects.size(); ++a)
      for (int b = a + 1; b < rects.size(); ++b) {
        const QRect both = (rects[a].toAlignedRect() & rects[b].toAlignedRect()).adjusted(4, 4, -4, -4);
        for (int y = both.top(); y <= both.bottom(); ++y)
          for (int x = both.left(); x <= both.right(); ++x)
            ASSERT_EQ(frames[a].pixel(x, y), frames[b].pixel(x, y)) << a << " " << b << " at " << x << "," << y;
      }
  }
  // A soft edge and the bokeh spots follow the rectangle; a narrow blur is cut from its own area.
  EXPECT_FALSE(blurPixelsIndependentOfRect(image, MarkStyle{}.copyWith({.blurPattern = BlurPattern::soft}), size));
  EXPECT_FALSE(blurPixelsIndependentOfRect(image, MarkStyle{}.copyWith({.blurPattern = BlurPattern::bokeh}), size));
  EXPECT_FALSE(blurPixelsIndependentOfRect(image, MarkStyle{}.copyWith({.blurRadius = 3}), size));
}

TEST(SelectionPainter, DimsOutsideOnly) {
  application();
  QImage image = canvas(100, 100, 0xFFFFFFFF);
  {
    QPainter p(&image);
    SelectionPainter(QRectF(20, 20, 60, 60), CaptureSelectionStyle{}, false, 0xFF60A5FA).paint(p, image.size());
  }
  EXPECT_EQ(image.pixel(50, 40), 0xFFFFFFFFu);  // the even-odd hole
  EXPECT_NE(image.pixel(5, 5), 0xFFFFFFFFu);
}

// Through the command-line renderer: dashes along a straight edge and blur bounds.
class RenderTool : public ::testing::Test {
 protected:
  QImage render(const QImage& base, const common::Json& marks) {
    const QString basePath = dir.filePath("base.png"), marksPath = dir.filePath("marks.json"), out = dir.filePath("out.png");
    base.save(basePath);
    QFile file(marksPath);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(marks.dump()));
    file.close();
    const int rc = QProcess::execute(qEnvironmentVariable("ANNOTATION_RENDER"), {basePath, marksPath, out});
    EXPECT_EQ(rc, 0);
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
  }
  QTemporaryDir dir;
};

TEST_F(RenderTool, DashGapsAlongAnEdge) {
  Mark rect = mark("r", MarkType::rect, QRectF(10.5, 20.5, 60, 30),
                   MarkStyle::withColor(0xFFFF0000).copyWith({.strokeWidth = 1, .lineStyle = MarkLineStyle::dashed}));
  const QImage out = render(canvas(100, 80, 0xFFFFFFFF), common::Json::array({markToJson(rect)}));
  auto red = [&](int along) { return qRed(out.pixel(10 + along, 20)) > 200 && qGreen(out.pixel(10 + along, 20)) < 120; };
  for (int x : {1, 3, 5, 13, 15, 17, 25}) EXPECT_TRUE(red(x)) << x;
  for (int x : {8, 9, 10, 20, 21, 22}) EXPECT_FALSE(red(x)) << x;
}

TEST_F(RenderTool, BlurStaysInsideItsRectangle) {
  QImage base(80, 80, QImage::Format_ARGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) base.setPixel(x, y, ((x / 4 + y / 4) % 2) ? 0xFF000000 : 0xFFFFFFFF);
  const Mark blur = mark("b", MarkType::blur, QRectF(20, 20, 40, 40), MarkStyle::withColor(0));
  const QImage out = render(base, common::Json::array({markToJson(blur)}));
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(out.pixel(i, 18), base.pixel(i, 18));
    EXPECT_EQ(out.pixel(62, i), base.pixel(62, i));
  }
  const QRgb centre = out.pixel(40, 40);
  EXPECT_GT(qRed(centre), 60);  // a checkerboard blurred with sigma 8 is mid grey
  EXPECT_LT(qRed(centre), 200);
}

TEST_F(RenderTool, EveryKindRenders) {
  common::Json marks = common::Json::array();
  int i = 0;
  for (std::size_t t = 0; t < enumCount<MarkType>(); ++t) {
    Mark m = mark("m", MarkType(t), QRectF(5 + 20 * i, 5, 18, 30), defaultMarkStyle(MarkType(t)));
    m.id = QString::number(i++);
    m.text = QStringLiteral("标注 text");
    marks.push_back(markToJson(m));
  }
  const QImage out = render(canvas(200, 50, 0xFF808080), marks);
  EXPECT_EQ(out.size(), QSize(200, 50));
}

}  // namespace
}  // namespace app
