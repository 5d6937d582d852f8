// One table of marks drawn by the overlay's surface, the editor's canvas and the two exports (the
// capture's crop and the editor's picture): the same pixels everywhere, in real windows.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/core/capture/capture_image_mapping.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "app/features/annotation/shared_annotation_canvas.h"
#include "app/features/capture/capture_crop_render.h"
#include "app/features/capture/selection_layer.h"

namespace app {
namespace {

constexpr QSize kSize(480, 360);

// Soft stripes and rings: mosaics and blurs show, and nothing is flat.
QImage backdrop() {
  QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x / 6 + y / 6) % 2) * 200 + 30));
  return image;
}

Mark mark(MarkType type, QRectF rect, std::optional<QString> text = std::nullopt) {
  static int counter = 0;
  Mark m;
  m.id = QStringLiteral("m%1").arg(++counter);
  m.type = type;
  m.rect = rect;
  m.style = defaultMarkStyle(type);
  m.text = std::move(text);
  return m;
}

QList<Mark> markTable(const QString& stickyPicture) {
  QList<Mark> marks;
  marks << mark(MarkType::rect, QRectF(10, 10, 90, 60));
  marks << mark(MarkType::ellipse, QRectF(110, 10, 90, 60));
  Mark arrow = mark(MarkType::arrow, QRectF(210, 10, 90, 60));
  arrow.pathPoints = {QPointF(0, 0), QPointF(1, 1)};
  marks << arrow;
  Mark polyline = mark(MarkType::polyline, QRectF(310, 10, 90, 60));
  polyline.pathPoints = {QPointF(0, 1), QPointF(0.5, 0), QPointF(1, 1)};
  marks << polyline;
  Mark pen = mark(MarkType::pen, QRectF(10, 90, 90, 60));
  pen.strokePoints = {{QPointF(15, 140), 0.5}, {QPointF(40, 100), 0.7}, {QPointF(70, 130), 0.9}, {QPointF(95, 95), 0.6}};
  marks << pen;
  marks << mark(MarkType::text, QRectF(110, 90, 120, 40), QStringLiteral("文字 Text"));
  marks << mark(MarkType::sticky, QRectF(240, 90, 110, 80), QStringLiteral("写好的便签"));
  marks << mark(MarkType::sticky, QRectF(360, 90, 110, 80));                          // no text
  marks << mark(MarkType::sticky, QRectF(10, 180, 110, 80), stickyPlaceholderText());  // untouched
  Mark pictured = mark(MarkType::sticky, QRectF(130, 180, 110, 80), QStringLiteral("图"));
  pictured.style = pictured.style.copyWith({.stickyBackgroundMode = StickyBackgroundMode::image, .stickyImagePath = stickyPicture});
  marks << pictured;
  marks << mark(MarkType::mask, QRectF(250, 180, 100, 70));
  marks << mark(MarkType::blur, QRectF(360, 180, 100, 70));
  // Badges, one of them under the mark drawn after it.
  for (int i : {0, 4, 6, 10}) {
    SequenceBadgeStyle badge;
    badge.number = i + 1;
    badge.normalizedAnchor = QPointF(1, 1);
    marks[i].sequenceBadge = badge;
  }
  marks << mark(MarkType::rect, QRectF(200, 150, 60, 40));
  return marks;
}

// A new text mark opens its inline editor at once; the table is compared as it stands afterwards.
template <typename Surface>
void endNewTextEdit(Surface& surface) {
  if (AnnotationTextEditor* editor = surface.textEditor()) editor->commit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !surface.textEditor() && !surface.editingMarkId(); }));
}

// A widget drawn over the picture, as the overlay page and the editor page show it.
QImage overPicture(QWidget& widget, const QImage& picture) {
  QImage image = picture.copy();
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Where two renders part, for the failure message: the box of the pixels that differ.
std::string difference(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return QStringLiteral("differ in %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).toStdString();
}

struct GoldenRender : ::testing::Test {
  void SetUp() override {
    picture = backdrop();
    ASSERT_TRUE(picture.save(dir.filePath("picture.png")));
    QImage note(32, 24, QImage::Format_RGB32);
    note.fill(QColor::fromRgb(0x3CB371));
    ASSERT_TRUE(note.save(dir.filePath("note.png")));
    marks = markTable(dir.filePath("note.png"));
    // The exports wait for every sticky picture; the surfaces show them once the cache has them.
    QFuture<StickyPictures> loading = cache.picturesFor(marks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loading.isFinished(); }, 5000));
    stickies = loading.result();
    ASSERT_FALSE(stickies.isEmpty());
  }

  QTemporaryDir dir;
  QImage picture;
  QList<Mark> marks;
  StickyTemplateImageCache cache{QString()};
  StickyPictures stickies;
};

TEST_F(GoldenRender, TheOverlayTheEditorAndTheExportsDrawTheSamePixels) {
  SelectionLayer overlay;
  overlay.resize(kSize);
  SelectionLayerInputs layer;
  // Wider than the layer, its centre off it: no frame, handle, cross or size label on the marks.
  layer.selection = QRectF(-900, -900, 1500, 1400);
  layer.marks = marks;
  layer.sourceBitmap = picture;
  layer.sourceImage = picture;
  layer.stickyImages = &cache;
  overlay.setInputs(layer);
  overlay.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
  endNewTextEdit(overlay);

  SharedAnnotationCanvas editor;
  editor.resize(kSize);
  QSignalSpy loaded(&editor, &SharedAnnotationCanvas::sourceImageLoaded);
  SharedAnnotationCanvasInputs canvas;
  canvas.marks = marks;
  canvas.sequenceEnabled = true;
  canvas.imagePath = dir.filePath("picture.png");
  canvas.imageSize = QSizeF(kSize);
  canvas.stickyImages = &cache;
  editor.setInputs(canvas);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  ASSERT_TRUE(editor.hasSourceImage() || loaded.wait(5000));
  endNewTextEdit(editor);

  const QImage onOverlay = overPicture(overlay, picture);
  const QImage onEditor = overPicture(editor, picture);
  const QImage exported = paintAnnotatedImage(picture, kSize, marks, true, stickies).convertToFormat(QImage::Format_ARGB32);
  const CaptureImageMapping oneToOne{QSizeF(kSize), QSizeF(kSize)};
  const QImage cropped =
      renderAnnotatedCrop(oneToOne, marks, QRectF(QPointF(0, 0), QSizeF(kSize)), picture, stickies).convertToFormat(QImage::Format_ARGB32);

  EXPECT_NE(exported, picture.convertToFormat(QImage::Format_ARGB32)) << "the table draws something";
  EXPECT_TRUE(onOverlay == exported) << "overlay and editor export " << difference(onOverlay, exported);
  EXPECT_TRUE(onEditor == exported) << "editor canvas and editor export " << difference(onEditor, exported);
  EXPECT_TRUE(cropped == exported) << "capture crop and editor export " << difference(cropped, exported);

  // An untouched note looks like one without text: the placeholder is never drawn.
  Mark blank = marks[7];
  Mark untouched = blank;
  untouched.text = stickyPlaceholderText();
  EXPECT_EQ(paintAnnotatedImage(picture, kSize, {untouched}, true), paintAnnotatedImage(picture, kSize, {blank}, true));
  Mark written = blank;
  written.text = QStringLiteral("写好的便签");
  EXPECT_NE(paintAnnotatedImage(picture, kSize, {written}, true), paintAnnotatedImage(picture, kSize, {blank}, true));
}

}  // namespace
}  // namespace app
