#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/features/annotation/shared_annotation_canvas.h"

namespace app {
namespace {

using H = ResizeHandle;

// A canvas at scale 1 over a 400 x 300 image, its callbacks recorded.
struct CanvasFixture {
  SharedAnnotationCanvas canvas;
  QList<Mark> added;
  std::vector<std::optional<QString>> selected;
  std::vector<QPointF> moves;
  std::vector<QRectF> resizes;
  std::vector<std::pair<QString, QString>> texts;
  SharedAnnotationCanvasInputs in;

  CanvasFixture() {
    canvas.resize(400, 300);
    in.imageSize = QSizeF(400, 300);
    in.onAddMark = [this](const Mark& m, bool) { added.append(m); };
    in.onSelectMark = [this](std::optional<Mark> m) {
      selected.push_back(m ? std::optional(m->id) : std::nullopt);
      in.selectedMarkId = m ? std::optional(m->id) : std::nullopt;
      canvas.setInputs(in);
    };
    in.onMoveSelected = [this](QPointF p) { moves.push_back(p); };
    in.onResizeSelected = [this](const QRectF& r) { resizes.push_back(r); };
    in.onTextChanged = [this](const QString& id, const QString& t) { texts.emplace_back(id, t); };
    canvas.setInputs(in);
  }
  void tool(std::optional<MarkType> t) {
    in.activeTool = t;
    canvas.setInputs(in);
  }
  void marks(QList<Mark> m) {
    in.marks = std::move(m);
    canvas.setInputs(in);
  }
  void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, canvas.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(&canvas, &e);
  }
  void drag(QPointF from, QList<QPointF> through) {
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (QPointF p : through) send(QEvent::MouseMove, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, through.back(), Qt::NoButton);
  }
  void click(QPointF p) {
    send(QEvent::MouseButtonPress, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::NoButton);
  }
};

Mark markAt(const QString& id, QRectF rect, MarkType type = MarkType::rect) {
  Mark m;
  m.id = id;
  m.type = type;
  m.rect = rect;
  m.style = defaultMarkStyle(type);
  return m;
}

TEST(SharedAnnotationCanvas, ShapesNeedMoreThanEightPixels) {
  struct Case {
    MarkType tool;
    QPointF from, to;
    bool made;
  } cases[] = {
      {MarkType::rect, {100, 100}, {108, 120}, false}, {MarkType::rect, {100, 100}, {109, 109}, true},
      {MarkType::arrow, {100, 100}, {108, 100}, false}, {MarkType::arrow, {100, 100}, {108.5, 100}, true},
      {MarkType::ellipse, {100, 100}, {40, 60}, true},
  };
  for (const Case& c : cases) {
    CanvasFixture f;
    f.tool(c.tool);
    f.drag(c.from, {c.from + QPointF(3, 0), c.to});
    EXPECT_EQ(f.added.size(), c.made ? 1 : 0) << enumName(c.tool) << " to " << c.to.x();
  }
  CanvasFixture f;
  f.tool(MarkType::rect);
  f.drag({100, 100}, {{97, 100}, {40, 60}});
  ASSERT_EQ(f.added.size(), 1);
  EXPECT_EQ(f.added[0].rect, QRectF(QPointF(40, 60), QPointF(100, 100)));
  EXPECT_TRUE(f.added[0].id.startsWith("mark-"));
  f.tool(MarkType::arrow);
  f.drag({300, 100}, {{297, 100}, {200, 150}});
  ASSERT_EQ(f.added.size(), 2);
  const QRectF r = f.added[1].rect;
  const QPointF end = f.added[1].pathPoints.back();
  EXPECT_NEAR(r.left() + end.x() * r.width(), 200, 1e-9) << "ends where released";
  EXPECT_NEAR(r.top() + end.y() * r.height(), 150, 1e-9);
}

TEST(SharedAnnotationCanvas, PenAndPolylineDrafts) {
  CanvasFixture f;
  f.tool(MarkType::pen);
  f.click({50, 50});
  ASSERT_EQ(f.added.size(), 1);
  EXPECT_EQ(f.added[0].strokePoints.size(), 1);
  f.drag({10, 10}, {{20, 20}, {30, 10}});
  ASSERT_EQ(f.added.size(), 2);
  EXPECT_EQ(f.added[1].type, MarkType::pen);
  EXPECT_GE(f.added[1].strokePoints.size(), 3);

  std::vector<bool> active;
  f.in.onPolylineActiveChanged = [&](bool a) { active.push_back(a); };
  f.tool(MarkType::polyline);
  f.click({10, 10});
  f.click({11.9, 10});  // too close to the last vertex
  f.click({60, 40});
  f.in.polylineFinishRequest = 1;
  f.canvas.setInputs(f.in);
  QCoreApplication::processEvents();
  ASSERT_EQ(f.added.size(), 3);
  EXPECT_EQ(f.added[2].pathPoints.size(), 2);
  EXPECT_EQ(active, (std::vector<bool>{true, false}));

  f.click({10, 10});
  f.in.polylineFinishRequest = 2;
  f.canvas.setInputs(f.in);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.added.size(), 3) << "one vertex makes no mark";
  EXPECT_EQ(active.back(), false);
}

TEST(SharedAnnotationCanvas, MovesAndResizesReportOnceAtTheEnd) {
  CanvasFixture f;
  f.marks({markAt("a", QRectF(100, 100, 100, 60))});
  f.drag({150, 130}, {{155, 130}, {170, 140}});
  EXPECT_EQ(f.selected.front(), "a");
  ASSERT_EQ(f.moves.size(), 1u);
  EXPECT_EQ(f.moves[0], QPointF(20, 10));
  f.drag({150, 130}, {{155, 130}, {150, 130}});
  EXPECT_EQ(f.moves.size(), 1u) << "a move back to the start reports nothing";

  // 12 px below the top-left corner is the handle; 12.1 px is a move.
  f.drag({100, 112}, {{95, 112}, {90, 112}});
  ASSERT_EQ(f.resizes.size(), 1u);
  EXPECT_EQ(f.resizes[0].left(), 90);
  f.drag({100, 112.1}, {{104, 112.1}, {110, 112.1}});
  EXPECT_EQ(f.moves.size(), 2u);

  EXPECT_EQ(resizeRect(QRectF(0, 0, 100, 50), H::right, {400, 25}, stepReach(QRectF(0, 0, 100, 50))).width(), 200);
  EXPECT_EQ(resizeRect(QRectF(0, 0, 100, 50), H::left, {300, 25}, stepReach(QRectF(0, 0, 100, 50))).left(), 88);
  EXPECT_EQ(resizeRect(QRectF(0, 0, 100, 50), H::bottomLeft, {10, 5}, stepReach(QRectF(0, 0, 100, 50))).height(), 12);
  EXPECT_EQ(kEditorHitTest.handleAt(QRectF(0, 0, 100, 50), {0, 12}), H::topLeft);
  EXPECT_EQ(kEditorHitTest.handleAt(QRectF(0, 0, 100, 50), {0, 12.1}), std::nullopt);
}

TEST(SharedAnnotationCanvas, NewTextMarksOpenTheirEditor) {
  CanvasFixture f;
  f.tool(MarkType::text);
  f.drag({20, 20}, {{25, 20}, {120, 60}});
  ASSERT_EQ(f.added.size(), 1);
  EXPECT_EQ(f.added[0].text, "文字标注");
  f.marks(f.added);
  ASSERT_TRUE(f.canvas.textEditor());
  EXPECT_EQ(f.canvas.textEditor()->toPlainText(), "文字标注");
  f.canvas.textEditor()->setPlainText("你好");
  f.canvas.textEditor()->commit();
  ASSERT_EQ(f.texts.size(), 1u);
  EXPECT_EQ(f.texts[0].second, "你好");

  Mark sticky = markAt("s", QRectF(200, 100, 120, 100), MarkType::sticky);
  sticky.text = QStringLiteral("添加便签");
  QList<Mark> marks = f.in.marks;
  marks.append(sticky);
  f.tool(std::nullopt);
  f.marks(marks);
  ASSERT_TRUE(f.canvas.textEditor());
  EXPECT_EQ(f.canvas.textEditor()->geometry(), QRect(212, 112, 96, 76));
  f.marks({});
  EXPECT_FALSE(f.canvas.editingMarkId()) << "a mark that disappears ends its editing";
}

// A reopened record or a restored session brings its notes with its picture: none of them opens.
TEST(SharedAnnotationCanvas, NotesThatComeWithANewPictureStayClosed) {
  CanvasFixture f;
  Mark sticky = markAt("s", QRectF(200, 100, 120, 100), MarkType::sticky);
  sticky.text = QStringLiteral("写好的便签");
  f.in.imagePath = QStringLiteral("/record/marked.png");
  f.in.marks = {sticky, markAt("t", QRectF(20, 20, 100, 40), MarkType::text)};
  f.canvas.setInputs(f.in);
  EXPECT_FALSE(f.canvas.textEditor());
  EXPECT_FALSE(f.canvas.editingMarkId());
  Mark added = markAt("n", QRectF(20, 120, 100, 40), MarkType::text);
  f.marks(f.in.marks + QList<Mark>{added});
  EXPECT_EQ(f.canvas.editingMarkId(), "n") << "a note added over it opens as before";
}

TEST(SharedAnnotationCanvas, AClickWithTheTextToolOpensATextBoxAtThePointer) {
  CanvasFixture f;
  f.tool(MarkType::text);
  f.click({30, 40});
  ASSERT_EQ(f.added.size(), 1);
  EXPECT_EQ(f.added[0].type, MarkType::text);
  EXPECT_EQ(f.added[0].text, "文字标注");
  EXPECT_EQ(f.added[0].rect.topLeft(), QPointF(30, 40));
  EXPECT_GT(f.added[0].rect.width(), AnnotationSurfaceSettings::editor().minMarkSize);
  f.marks(f.added);
  ASSERT_EQ(f.canvas.editingMarkId(), f.added[0].id);
  f.click({300, 250});  // finishes the edit only
  EXPECT_EQ(f.added.size(), 1);
  f.tool(MarkType::rect);
  f.click({100, 100});
  EXPECT_EQ(f.added.size(), 1) << "other shapes still need a drag";
}

TEST(SharedAnnotationCanvas, DoubleClickNeedsTwoCloseQuickTaps) {
  CanvasFixture f;
  Mark text = markAt("t", QRectF(10, 10, 100, 40), MarkType::text);
  text.text = QStringLiteral("x");
  f.in.marks = {text};
  f.canvas.setInputs(f.in);
  ASSERT_TRUE(f.canvas.textEditor()) << "a new text mark opens at once";
  f.canvas.textEditor()->commit();
  EXPECT_FALSE(f.canvas.editingMarkId());
  f.click({20, 20});
  f.click({35, 20});  // 15 px away
  EXPECT_FALSE(f.canvas.editingMarkId());
  f.click({20, 20});
  QTest::qWait(460);  // longer than a double click
  f.click({20, 20});
  EXPECT_FALSE(f.canvas.editingMarkId());
  f.click({22, 20});
  EXPECT_EQ(f.canvas.editingMarkId(), "t");
}

}  // namespace
}  // namespace app
