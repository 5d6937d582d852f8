#include <gtest/gtest.h>

#include "app/core/annotation/document/annotation_document.h"
#include "app/core/annotation/document/annotation_gesture.h"

namespace app {
namespace {

Mark markAt(const QString& id, QRectF rect, MarkType type = MarkType::rect) {
  return Mark{.id = id, .type = type, .rect = rect, .style = defaultMarkStyle(type)};
}

TEST(AnnotationDocument, EveryEditIsOneStepSharingTheMarksItDidNotTouch) {
  AnnotationDocument doc;
  doc.add(markAt("a", QRectF(0, 0, 10, 10)));
  doc.add(markAt("b", QRectF(20, 0, 10, 10)));
  EXPECT_EQ(doc.selectedId(), "b");
  const Mark* before = doc.history().shared()[0].get();
  EXPECT_TRUE(doc.place("b", QRectF(20, 20, 30, 30)));
  EXPECT_EQ(doc.history().shared()[0].get(), before) << "the untouched mark is the same object";
  EXPECT_FALSE(doc.change("b", {.rect = QRectF(20, 20, 30, 30)})) << "no change, no step";
  EXPECT_FALSE(doc.change("gone", {.text = QStringLiteral("x")}));
  EXPECT_EQ(doc.history().undoDepth(), 3);

  EXPECT_TRUE(doc.undo());
  EXPECT_EQ(doc.find("b")->rect, QRectF(20, 0, 10, 10));
  EXPECT_TRUE(doc.undo());
  EXPECT_FALSE(doc.selectedId()) << "the selected mark left with the step";
  EXPECT_TRUE(doc.redo());
  doc.select(QStringLiteral("a"));
  EXPECT_TRUE(doc.remove("a"));
  EXPECT_FALSE(doc.selectedId());
  EXPECT_EQ(doc.history().redoDepth(), 0) << "a new edit drops the redo steps";

  // The stored form reads back as the same history.
  const AnnotationDocument back(MarkHistory::restored(doc.marks(), doc.history().undoSteps(), doc.history().redoSteps()),
                                std::nullopt);
  EXPECT_EQ(back.marks(), doc.marks());
  EXPECT_EQ(back.history().undoSteps(), doc.history().undoSteps());
  EXPECT_GT(back.history().shared()[0].use_count(), 1) << "the mark is shared with the step that still holds it";

  for (int i = 0; i < MarkHistory::kLimit + 5; ++i) doc.add(markAt(QString::number(i), QRectF(i, 0, 5, 5)));
  EXPECT_EQ(doc.history().undoDepth(), MarkHistory::kLimit);
  EXPECT_TRUE(doc.clear());
  EXPECT_FALSE(doc.clear());
}

// A surface of 400 x 300 recording what its gesture hands on.
struct Surface {
  explicit Surface(AnnotationSurfaceSettings settings)
      : gesture(std::move(settings), {}) {
    gesture.setEdits({.addMark = [this](const Mark& m) { added.append(m); },
                      .selectMark = [this](std::optional<Mark> m) { selected = m ? std::optional(m->id) : std::nullopt; },
                      .moveSelected = [this](QPointF d) { moved = d; },
                      .resizeSelected = [this](const QRectF& r) { resized = r; },
                      .changeSelection = [this](std::optional<QRectF> s) { selection = s; },
                      .polylineActive = {},
                      .openTextEditor = [this](const Mark& m) { editing = m.id; },
                      .leaveTextEditor = {}});
  }
  AnnotationGestureContext context() const {
    return {marks, tool, false, selected, selection, QSizeF(400, 300), false, defaultMarkStyle(tool.value_or(MarkType::rect))};
  }
  AnnotationPointer at(QPointF p) {
    return {MarkStrokePoint{p, std::nullopt}, p, clock += 100};
  }
  void drag(QPointF from, QPointF to) {
    gesture.press(context(), at(from));
    gesture.move(context(), at((from + to) / 2), true);
    gesture.move(context(), at(to), true);
    gesture.release(context(), at(to));
  }
  void click(QPointF p) {
    gesture.press(context(), at(p));
    gesture.release(context(), at(p));
  }

  AnnotationGesture gesture;
  QList<Mark> marks;
  std::optional<MarkType> tool;
  std::optional<QString> selected;
  std::optional<QRectF> selection;
  QList<Mark> added;
  std::optional<QPointF> moved;
  std::optional<QRectF> resized;
  std::optional<QString> editing;
  qint64 clock = 0;
};

TEST(AnnotationGesture, TheSurfaceSettingsDecideSizeBoundsAndWhatADragMoves) {
  struct Case {
    const char* name;
    AnnotationSurfaceSettings settings;
    double exactlyMinimum;
    bool minimumCounts;
  } cases[] = {{"overlay", AnnotationSurfaceSettings::captureOverlay(), 12, true},
               {"editor", AnnotationSurfaceSettings::editor(), 8, false}};
  for (const Case& c : cases) {
    Surface s(c.settings);
    if (c.settings.selectionDraggable) s.selection = QRectF(50, 50, 300, 200);
    s.tool = MarkType::rect;
    s.drag({100, 100}, {100 + c.exactlyMinimum, 100 + c.exactlyMinimum});
    EXPECT_EQ(s.added.size(), c.minimumCounts ? 1 : 0) << c.name;
    s.added.clear();
    s.drag({100, 100}, {390, 290});
    ASSERT_EQ(s.added.size(), 1) << c.name;
    // The overlay keeps marks inside the capture selection; the editor has none to keep them in.
    EXPECT_EQ(s.added[0].rect.bottomRight(), c.settings.selectionDraggable ? QPointF(350, 250) : QPointF(390, 290)) << c.name;
  }

  Surface editor(AnnotationSurfaceSettings::editor());
  editor.marks = {markAt("a", QRectF(100, 100, 100, 60))};
  editor.drag({150, 130}, {170, 140});
  EXPECT_EQ(editor.selected, "a");
  EXPECT_EQ(editor.moved, QPointF(20, 10));
  editor.drag({100, 112}, {90, 112});
  ASSERT_TRUE(editor.resized);
  EXPECT_EQ(editor.resized->left(), 90);

  Surface overlay(AnnotationSurfaceSettings::captureOverlay());
  overlay.selection = QRectF(50, 50, 100, 100);
  overlay.drag({100, 100}, {130, 90});
  EXPECT_EQ(overlay.selection, QRectF(80, 40, 100, 100)) << "without a tool the capture selection moves";
  overlay.selection.reset();
  overlay.drag({10, 10}, {15, 15});
  EXPECT_FALSE(overlay.selection) << "smaller than the least selection";
  overlay.drag({399.5, 299.5}, {300, 200});
  EXPECT_EQ(overlay.selection, QRectF(300, 200, 100, 100)) << "the last pixel stands for the edge";
}

TEST(AnnotationGesture, TapsDraftPolylinesOpenTextBoxesAndDoubleTapsEditText) {
  Surface s(AnnotationSurfaceSettings::editor());
  s.tool = MarkType::text;
  s.click({30, 40});
  ASSERT_EQ(s.added.size(), 1);
  EXPECT_EQ(s.added[0].text, "文字标注");
  EXPECT_EQ(s.added[0].rect.topLeft(), QPointF(30, 40));

  s.tool = MarkType::polyline;
  s.click({10, 10});
  s.click({60, 40});
  ASSERT_TRUE(s.gesture.draft());
  EXPECT_EQ(s.gesture.draft()->pathPoints.size(), 2);
  s.gesture.finishPolyline();
  ASSERT_EQ(s.added.size(), 2);
  EXPECT_EQ(s.added[1].type, MarkType::polyline);
  EXPECT_FALSE(s.gesture.draft());

  Mark sticky = markAt("s", QRectF(200, 100, 120, 100), MarkType::sticky);
  sticky.text = stickyPlaceholderText();
  s.marks = {sticky};
  s.tool.reset();
  s.click({250, 150});
  EXPECT_FALSE(s.editing);
  s.click({252, 150});
  EXPECT_EQ(s.editing, "s");
  EXPECT_EQ(s.selected, "s");
}

}  // namespace
}  // namespace app
