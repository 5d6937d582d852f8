#include "app/features/capture/selection_layer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/annotation/annotation_text_editor.h"

namespace app {
namespace {

// A host that keeps marks and selection as the overlay does and hands them back.
struct Host {
  SelectionLayer layer;
  SelectionLayerInputs in;
  std::vector<std::pair<QString, QString>> textUpdates;
  std::vector<bool> polylineReports;

  Host() {
    layer.resize(800, 600);
    in.onSelectionChanged = [this](std::optional<QRectF> r) { in.selection = r, push(); };
    in.onAddMark = [this](const Mark& m) {
      in.marks.append(m);
      in.selectedMarkId = m.id;
      push();
    };
    in.onSelectMark = [this](std::optional<Mark> m) {
      in.selectedMarkId = m ? std::optional<QString>(m->id) : std::nullopt;
      push();
    };
    in.onUpdateMarkText = [this](const QString& id, const QString& text) {
      textUpdates.emplace_back(id, text);
      for (Mark& m : in.marks)
        if (m.id == id) m = m.copyWith({.text = text});
      push();
    };
    in.onPolylineActiveChanged = [this](bool active) { polylineReports.push_back(active); };
    push();
    layer.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&layer));
  }
  void push() { layer.setInputs(in); }
  void tool(const char* name) {
    in.activeTool = QString::fromLatin1(name);
    push();
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(&layer, Qt::LeftButton, {}, from);
    QTest::mouseMove(&layer, (from + to) / 2);
    QTest::mouseMove(&layer, to);
    QTest::mouseRelease(&layer, Qt::LeftButton, {}, to);
  }
  void tap(QPoint at) { QTest::mouseClick(&layer, Qt::LeftButton, {}, at); }
};

TEST(SelectionLayerTest, HandlesAreHitInOrderAndMovesAndResizesStayInsideTheLayer) {
  const QRectF s(100, 100, 200, 100);
  struct Case {
    QPointF p;
    const char* handle;
  } cases[] = {{{92, 92}, "lt"}, {{110, 150}, "l"}, {{200, 95}, "t"}, {{300, 200}, "rb"}, {{80, 150}, ""}, {{200, 150}, ""}};
  for (const Case& c : cases) EXPECT_EQ(handleKey(kCaptureHitTest.handleAt(s, c.p)), QString::fromLatin1(c.handle));
  const QSizeF layer(800, 600);
  EXPECT_EQ(AnnotationGesture::moveRect(s, {900, -500}, layer), QRectF(600, 0, 200, 100));
  const QRectF bounds(QPointF(0, 0), layer);
  EXPECT_EQ(resizeRect(s, ResizeHandle::left, {500, 0}, bounds), QRectF(QPointF(288, 100), QPointF(300, 200)));
  EXPECT_EQ(resizeRect(s, ResizeHandle::bottomRight, {900, 700}, bounds), QRectF(QPointF(100, 100), QPointF(800, 600)));
}

TEST(SelectionLayerTest, DragsMakeSelectionsOfAtLeastTwelveAndPressesPickTheirMode) {
  Host h;
  h.drag({50, 50}, {61, 250});
  EXPECT_FALSE(h.in.selection) << "11 wide is no selection";
  h.drag({50, 50}, {62, 62});
  EXPECT_EQ(h.in.selection, QRectF(50, 50, 12, 12));
  h.drag({100, 100}, {400, 300});
  ASSERT_EQ(h.in.selection, QRectF(100, 100, 300, 200));
  // 10 inside the left edge resizes by it; with the move key held the same press moves.
  h.drag({110, 200}, {150, 200});
  EXPECT_EQ(h.in.selection, QRectF(QPointF(150, 100), QPointF(400, 300)));
  h.in.moveSelectionHeld = true;
  h.push();
  h.drag({160, 200}, {120, 220});
  EXPECT_EQ(h.in.selection, QRectF(110, 120, 250, 200));
  h.in.moveSelectionHeld = false;
  h.push();
  // Moving past the edge stops at it.
  h.drag({200, 200}, {-500, 200});
  EXPECT_EQ(h.in.selection->left(), 0);
}

TEST(SelectionLayerTest, ThePointersLastPixelsReachTheLayersEdges) {
  Host h;
  // The pointer's far corner is the layer's last pixel, one short of its size (QTest reads (0, 0)
  // as the centre: the drag runs to the near corner and past it).
  h.drag({799, 599}, {-1, -1});
  EXPECT_EQ(h.in.selection, QRectF(0, 0, 800, 600));
  const auto clear = [&] {
    h.in.selection.reset();
    h.push();
  };
  clear();
  h.drag({400, 300}, {600, 500});
  ASSERT_EQ(h.in.selection, QRectF(400, 300, 200, 200));
  h.drag({600, 500}, {799, 599});
  EXPECT_EQ(h.in.selection, QRectF(QPointF(400, 300), QPointF(800, 600))) << "resized by its corner handle";
  clear();
  h.drag({799, 599}, {100, 100});
  EXPECT_EQ(h.in.selection, QRectF(QPointF(100, 100), QPointF(800, 600))) << "dragged out from the far corner";
}

TEST(SelectionLayerTest, DrawingToolsAddMarksClampedToTheSelection) {
  Host h;
  h.in.selection = QRectF(100, 100, 300, 200);
  h.tool("rect");
  h.drag({150, 150}, {170, 161});
  EXPECT_TRUE(h.in.marks.isEmpty()) << "20 x 11 adds nothing";
  h.drag({150, 150}, {162, 162});
  ASSERT_EQ(h.in.marks.size(), 1);
  EXPECT_EQ(h.in.marks[0].type, MarkType::rect);
  h.drag({300, 250}, {700, 500});
  ASSERT_EQ(h.in.marks.size(), 2);
  EXPECT_EQ(h.in.marks[1].rect, QRectF(QPointF(300, 250), QPointF(400, 300)));
  EXPECT_EQ(h.in.selectedMarkId, h.in.marks[1].id);
  h.drag({50, 50}, {90, 90});
  EXPECT_EQ(h.in.marks.size(), 2) << "a press outside the selection draws nothing";

  h.tool("arrow");
  h.drag({200, 120}, {200, 150});
  ASSERT_EQ(h.in.marks.size(), 3);
  EXPECT_EQ(h.in.marks[2].pathPoints.size(), 2);

  h.tool("pen");
  h.tap({250, 250});
  ASSERT_EQ(h.in.marks.size(), 4);
  EXPECT_EQ(h.in.marks[3].type, MarkType::pen);
  EXPECT_EQ(h.in.marks[3].strokePoints.size(), 1);
}

TEST(SelectionLayerTest, PolylineTapsFinishOnRequestWithoutTheHoverPoint) {
  Host h;
  h.in.selection = QRectF(100, 100, 300, 200);
  h.tool("polyline");
  h.tap({150, 150});
  h.tap({151, 150});  // 1 from the last point: ignored
  h.tap({200, 150});
  h.tap({200, 220});
  QTest::mouseMove(&h.layer, {300, 250});
  ASSERT_TRUE(h.layer.draftMark());
  EXPECT_EQ(h.layer.draftMark()->pathPoints.size(), 4) << "three points and the hover";
  h.in.polylineFinishRequest++;
  h.push();
  QTest::qWaitFor([&] { return h.in.marks.size() == 1; }, 2000);
  ASSERT_EQ(h.in.marks.size(), 1);
  EXPECT_EQ(h.in.marks[0].type, MarkType::polyline);
  EXPECT_EQ(h.in.marks[0].pathPoints.size(), 3);
  EXPECT_EQ(h.polylineReports, (std::vector<bool>{true, false}));
  // Switching tools discards a draft.
  h.tap({150, 150});
  h.tool("rect");
  QTest::qWaitFor([&] { return !h.layer.draftMark(); }, 2000);
  EXPECT_FALSE(h.layer.draftMark());
  EXPECT_EQ(h.polylineReports.back(), false);
  EXPECT_EQ(h.in.marks.size(), 1);
}

TEST(SelectionLayerTest, NewTextMarksOpenTheEditorAndCommitOnceOnAPressElsewhere) {
  Host h;
  h.in.selection = QRectF(100, 100, 400, 300);
  h.tool("text");
  h.drag({150, 150}, {300, 200});
  ASSERT_EQ(h.in.marks.size(), 1);
  EXPECT_EQ(h.in.marks[0].text, QStringLiteral("标注"));
  ASSERT_TRUE(h.layer.textEditor());
  QTest::qWaitFor([&] { return h.layer.textEditor()->hasFocus(); }, 2000);
  EXPECT_TRUE(h.layer.textEditor()->hasFocus());
  EXPECT_TRUE(isAnnotationTextInputFocused());
  EXPECT_EQ(h.layer.textEditor()->textCursor().selectedText(), QStringLiteral("标注"));
  QTest::keyClicks(h.layer.textEditor(), "abc");
  QTest::keyClick(h.layer.textEditor(), Qt::Key_Escape);  // consumed, the editor stays
  ASSERT_TRUE(h.layer.textEditor());
  QTest::mousePress(&h.layer, Qt::LeftButton, {}, {450, 350});
  QTest::mouseRelease(&h.layer, Qt::LeftButton, {}, {450, 350});
  QTest::qWaitFor([&] { return h.textUpdates.size() == 1u; }, 2000);
  ASSERT_EQ(h.textUpdates.size(), 1u);
  EXPECT_EQ(h.textUpdates[0].second, QStringLiteral("abc"));
  EXPECT_FALSE(h.layer.editingMarkId());
  EXPECT_EQ(h.in.marks.size(), 1) << "the press that finished the edit starts no new box";
  // Deleting the edited mark closes its editor without a commit.
  h.tool("sticky");
  h.drag({150, 250}, {300, 380});
  ASSERT_TRUE(h.layer.editingMarkId());
  h.in.marks.removeLast();
  h.push();
  EXPECT_FALSE(h.layer.editingMarkId());
  EXPECT_EQ(h.textUpdates.size(), 1u);
}

TEST(SelectionLayerTest, AClickWithTheTextToolOpensATextBoxAtThePointerInsideTheSelection) {
  Host h;
  h.in.selection = QRectF(100, 100, 400, 300);
  h.tool("text");
  h.tap({150, 150});
  ASSERT_EQ(h.in.marks.size(), 1);
  EXPECT_EQ(h.in.marks[0].type, MarkType::text);
  EXPECT_EQ(h.in.marks[0].rect.topLeft(), QPointF(150, 150));
  EXPECT_GE(h.in.marks[0].rect.width(), AnnotationSurfaceSettings::captureOverlay().minMarkSize);
  EXPECT_EQ(h.layer.editingMarkId(), h.in.marks[0].id);
  h.tap({450, 450});  // outside the selection: ends the edit, draws nothing
  h.in.marks.clear();
  h.push();
  h.tap({490, 390});
  ASSERT_EQ(h.in.marks.size(), 1);
  EXPECT_TRUE(h.in.selection->contains(h.in.marks[0].rect)) << "near the corner the box moves inside";
  h.in.marks.clear();
  h.tool("rect");
  h.tap({150, 150});
  EXPECT_TRUE(h.in.marks.isEmpty()) << "other shapes still need a drag";
}

}  // namespace
}  // namespace app
