// The inline field of a sticky note over its picture draws the note's plate under the typed text,
// where the committed note draws it, and leaves the text where the note puts it.
#include "app/shared/widgets/annotation/annotation_text_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace app {
namespace {

QColor over(QColor top, QColor under) {
  const double a = top.alphaF();
  return QColor(int(std::lround(top.red() * a + under.red() * (1 - a))), int(std::lround(top.green() * a + under.green() * (1 - a))),
                int(std::lround(top.blue() * a + under.blue() * (1 - a))));
}

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

TEST(AnnotationTextEditor, AStickyOverItsPictureShowsThePlateUnderTheTypedText) {
  MarkStyle style = defaultMarkStyle(MarkType::sticky);
  style.stickyBackgroundMode = StickyBackgroundMode::image;
  const QColor plate = stickyTextPlate(style);
  const QRectF area(20, 20, 260, 120);
  for (const bool plated : {true, false}) {
    SCOPED_TRACE(plated);
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.resize(320, 180);
    auto* editor = new AnnotationTextEditor(QStringLiteral("Note"), style, true, {}, &page,
                                            plated ? std::optional<QColor>(plate) : std::nullopt);
    editor->setGeometry(editor->frameFor(area));
    EXPECT_EQ(editor->geometry(), plated ? QRect(14, 14, 272, 132) : area.toRect());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    const int midLine = 20 + editor->fontMetrics().height() / 2;
    // Left of the first letter, inside the plate's padding; far right of the text, outside it.
    EXPECT_TRUE(near(shot.pixelColor(17, midLine), plated ? over(plate, Qt::white) : QColor(Qt::white)))
        << shot.pixelColor(17, midLine).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(260, midLine), Qt::white));
    if (!plated) continue;
    // The white letters start at the area's left, inside the plate.
    int firstInk = -1;
    for (int x = 15; x < 120 && firstInk < 0; ++x)
      for (int y = 20; y < 20 + editor->fontMetrics().height(); ++y)
        if (qGray(shot.pixel(x, y)) > 200) firstInk = x;
    EXPECT_GE(firstInk, 20);
    EXPECT_LE(firstInk, 23);
  }
}

}  // namespace
}  // namespace app
