#include "app/shared/widgets/annotation/recent_sticky_template_preview.h"
#include "app/shared/widgets/annotation/style_preview_controls.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

int argc = 1;
char name[] = "annotation_controls_test";
char* argv[] = {name, nullptr};
// Never destroyed: widgets and Qt's own statics may outlive a static application object.
void ensureApplication() {
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

template <class P>
void expectRepaints(const P& base, std::initializer_list<P> changed) {
  EXPECT_FALSE(P(base).shouldRepaint(base));
  for (const P& next : changed) EXPECT_TRUE(next.shouldRepaint(base));
}

TEST(StylePreviewControls, PaintersRepaintOnlyForChangedInputs) {
  expectRepaints(StrokePreviewPainter{2, 0xFF000000, false},
                 {{3, 0xFF000000, false}, {2, 0xFF000001, false}, {2, 0xFF000000, true}});
  expectRepaints(ArrowPreviewPainter{ArrowHeadStyle::open, ArrowDirection::end, 0xFF000000},
                 {{ArrowHeadStyle::filled, ArrowDirection::end, 0xFF000000},
                  {ArrowHeadStyle::open, ArrowDirection::both, 0xFF000000},
                  {ArrowHeadStyle::open, ArrowDirection::end, 0xFFFF0000}});
  expectRepaints(OpacityPreviewPainter{0xFF000000, 0.5}, {{0xFF0000FF, 0.5}, {0xFF000000, 0.6}});
  expectRepaints(MosaicPreviewPainter{MosaicPattern::pixel}, {{MosaicPattern::grid}});
  expectRepaints(BlurPreviewPainter{BlurPattern::hard}, {{BlurPattern::bokeh}});
  expectRepaints(RadiusPreviewPainter{4}, {{8}});
  expectRepaints(StickyTemplatePreviewPainter{StickyTemplate::plain}, {{StickyTemplate::journal}});
}

TEST(StylePreviewControls, FixedSizesAndNoPointerInput) {
  ensureApplication();
  const std::pair<QWidget*, QSize> cases[] = {
      {new StrokePreview(3, 0xFF000000, false), {26, 18}},
      {new LinePreview(0xFF000000, true), {26, 18}},
      {new ArrowHeadPreview(ArrowHeadStyle::barbed, 0xFF000000), {32, 18}},
      {new ArrowDirectionPreview(ArrowDirection::both, ArrowHeadStyle::open, 0xFF000000), {32, 18}},
      {new OpacityPreview(0xFF2563EB, 0.4), {16, 16}},
      {new MosaicPreview(MosaicPattern::grid), {24, 18}},
      {new BlurPreview(BlurPattern::soft), {24, 18}},
      {new RadiusPreview(24), {24, 18}},
      {new StickyTemplatePreview({}, {48, 27}, nullptr), {48, 27}},
  };
  for (const auto& [widget, size] : cases) {
    EXPECT_EQ(widget->minimumSize(), size);
    EXPECT_EQ(widget->maximumSize(), size);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    delete widget;
  }
  LinePreview line(0xFF000000, true);
  EXPECT_EQ(line.painter().width, 2);
  ArrowHeadPreview head(ArrowHeadStyle::filled, 0xFF000000);
  EXPECT_EQ(head.painter().direction, ArrowDirection::end);
}

TEST(StylePreviewControls, ASwatchPaintsAgainOnlyWhenItsPainterChanged) {
  ensureApplication();
  OpacityPreview preview(0xFF2563EB, 0.4);
  PaintCounter paints(&preview);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  QApplication::processEvents();
  const int initial = paints.count;
  EXPECT_GE(initial, 1);

  EXPECT_FALSE(preview.setPainter({0xFF2563EB, 0.4}));
  QApplication::processEvents();
  EXPECT_EQ(paints.count, initial);

  EXPECT_TRUE(preview.setPainter({0xFF2563EB, 0.8}));
  QApplication::processEvents();
  EXPECT_EQ(paints.count, initial + 1);

  StickyTemplatePreview tile({.stickyTemplate = StickyTemplate::panda}, {48, 27}, nullptr);
  EXPECT_FALSE(tile.setInputs({.stickyTemplate = StickyTemplate::panda}));
  EXPECT_TRUE(tile.setInputs({.stickyTemplate = StickyTemplate::panda, .uploadPlaceholder = true}));
}

TEST(RecentStickyTemplatePreview, RemoveButtonWorksOnlyWhileHovered) {
  ensureApplication();
  int removed = 0;
  QWidget window;
  window.resize(120, 80);
  auto* preview = new StickyTemplatePreview({.imagePath = QStringLiteral("/nonexistent.png")}, {48, 27}, nullptr);
  auto* tile = new RecentStickyTemplatePreview(preview, [&] { ++removed; }, &window);
  tile->move(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The button's disc reaches 3 px past the preview's top and right edges.
  const QRect previewRect = preview->geometry();
  const QRect button = tile->removeButton()->geometry();
  EXPECT_EQ(button.x() + 2 + 18, previewRect.right() + 1 + 3);
  EXPECT_EQ(button.y() + 1, previewRect.top() - 3);

  const QPoint buttonCentre = tile->removeButton()->geometry().center();
  EXPECT_FALSE(tile->isHovered());
  EXPECT_EQ(tile->childAt(buttonCentre), nullptr);  // hidden: the pointer passes through
  QTest::mouseClick(tile, Qt::LeftButton, {}, buttonCentre);
  EXPECT_EQ(removed, 0);

  QEnterEvent enter(QPointF(5, 10), QPointF(5, 10), QPointF(25, 30));
  QApplication::sendEvent(tile, &enter);
  EXPECT_TRUE(tile->isHovered());
  EXPECT_EQ(tile->childAt(buttonCentre), tile->removeButton());
  QTRY_COMPARE_WITH_TIMEOUT(tile->buttonOpacity(), 1.0, 1000);
  QTest::mouseClick(tile->removeButton(), Qt::LeftButton, {}, QPoint(11, 10));
  EXPECT_EQ(removed, 1);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tile, &leave);
  EXPECT_EQ(tile->childAt(buttonCentre), nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(tile->buttonOpacity(), 0.0, 1000);
}

}  // namespace
}  // namespace app
