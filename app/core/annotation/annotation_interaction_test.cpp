#include <gtest/gtest.h>

#include "app/core/annotation/annotation_hit_test.h"
#include "app/core/annotation/polyline_draft.h"
#include "app/core/annotation/text_edit_session.h"
#include "app/core/annotation/undo_stacks.h"

namespace app {
namespace {

Mark markOf(const char* id, MarkType type, QRectF rect) {
  Mark m;
  m.id = QString::fromLatin1(id);
  m.type = type;
  m.rect = rect;
  return m;
}

TEST(AnnotationHitTest, EachSurfaceKeepsItsReachAndCornersWinOverEdges) {
  const QRectF r(100, 100, 200, 100);
  struct Case {
    const AnnotationHitTest* test;
    QPointF p;
    const char* handle;
  } cases[] = {
      {&kCaptureHitTest, {92, 92}, "lt"},   {&kCaptureHitTest, {110, 150}, "l"},  {&kCaptureHitTest, {150, 113}, "t"},
      {&kCaptureHitTest, {305, 195}, "rb"}, {&kCaptureHitTest, {200, 150}, ""},   {&kEditorHitTest, {100, 112}, "lt"},
      {&kEditorHitTest, {100, 112.1}, ""},  {&kEditorHitTest, {200, 108}, "t"},   {&kEditorHitTest, {150, 100}, ""},
      {&kEditorHitTest, {300, 150}, "r"},
  };
  for (const Case& c : cases) EXPECT_EQ(handleKey(c.test->handleAt(r, c.p)), QString::fromLatin1(c.handle)) << c.p.x() << "," << c.p.y();
  // On a rectangle smaller than two reaches a corner is preferred to the edge midpoint.
  EXPECT_EQ(kEditorHitTest.handleAt(QRectF(0, 0, 20, 20), {20, 0}), ResizeHandle::topRight);

  const QList<Mark> marks = {markOf("a", MarkType::rect, {0, 0, 100, 100}), markOf("b", MarkType::rect, {50, 50, 100, 100})};
  EXPECT_EQ(kEditorHitTest.markAt(marks, {60, 60})->id, "b") << "the topmost mark first";
  EXPECT_EQ(kEditorHitTest.markAt(marks, {158, 10}), nullptr);
  EXPECT_EQ(kCaptureHitTest.markAt(marks, {158, 60})->id, "b");
}

TEST(AnnotationHitTest, ResizesKeepTwelveAndStayInTheirReach) {
  const QRectF r(100, 100, 200, 100);
  EXPECT_EQ(resizeRect(r, ResizeHandle::left, {500, 0}, {0, 0, 800, 600}), QRectF(QPointF(288, 100), QPointF(300, 200)));
  EXPECT_EQ(resizeRect(r, ResizeHandle::topRight, {900, -50}, {0, 0, 800, 600}), QRectF(QPointF(100, 0), QPointF(800, 200)));
  // A zero-wide mark (a vertical arrow) grows to the minimum in one update.
  const QRectF line(50, 0, 0, 80);
  EXPECT_EQ(resizeRect(line, ResizeHandle::right, {300, 40}, stepReach(line)).width(), kMinResizeSide);
  EXPECT_EQ(resizeRect(line, ResizeHandle::left, {-300, 40}, stepReach(line)).width(), kMinResizeSide);
}

TEST(TextEditSession, OpensNewTextMarksEndsWithTheirMarkAndCountsOneCommit) {
  TextEditSession s;
  const Mark rect = markOf("r", MarkType::rect, {0, 0, 50, 50});
  const Mark text = markOf("t", MarkType::text, {10, 10, 100, 40});
  const Mark sticky = markOf("s", MarkType::sticky, {200, 100, 120, 100});
  EXPECT_EQ(s.update({}, {rect, text, sticky}).opened->id, "t") << "the first new text kind";
  EXPECT_FALSE(s.begin(rect));
  ASSERT_TRUE(s.begin(sticky));
  EXPECT_FALSE(s.begin(sticky)) << "already edited";
  EXPECT_FALSE(s.update({rect, text, sticky}, {rect, sticky}).opened) << "nothing opens while one is edited";
  const TextEditSession::Update gone = s.update({sticky}, {rect});
  EXPECT_TRUE(gone.ended);
  EXPECT_FALSE(s.commit("s")) << "a commit after the mark went is dropped";
  s.begin(text);
  EXPECT_FALSE(s.commit("other"));
  EXPECT_TRUE(s.commit("t"));
  EXPECT_FALSE(s.commit("t"));
  EXPECT_EQ(TextEditSession::editorRect(sticky), QRectF(212, 112, 96, 76));
  EXPECT_EQ(TextEditSession::editorRect(markOf("x", MarkType::text, {5, 5, 4, 4})).size(), QSizeF(20, 20));
}

// Undo takes a note away without a commit; the redo that brings it back leaves it closed, and a
// note drawn afterwards still opens.
TEST(TextEditSession, ANoteThatARedoBringsBackStaysClosed) {
  TextEditSession s;
  const Mark sticky = markOf("s", MarkType::sticky, {200, 100, 120, 100});
  const Mark text = markOf("t", MarkType::text, {10, 10, 100, 40});
  ASSERT_EQ(s.update({}, {sticky}).opened->id, "s");
  ASSERT_TRUE(s.begin(sticky));
  ASSERT_TRUE(s.commit("s"));
  EXPECT_FALSE(s.update({sticky}, {}).opened) << "undo";
  EXPECT_FALSE(s.update({}, {sticky}).opened) << "redo";
  EXPECT_FALSE(s.editingId());
  EXPECT_EQ(s.update({sticky}, {sticky, text}).opened->id, "t") << "a new mark opens as before";
}

TEST(TextEditSession, ADoubleClickIsTwoTapsWithin450MsAnd14Px) {
  TextEditSession s;
  EXPECT_FALSE(s.tap({0, 0}, 1000));
  EXPECT_TRUE(s.tap({14, 0}, 1450));
  EXPECT_FALSE(s.tap({0, 0}, 1460)) << "a completed double click is forgotten";
  EXPECT_FALSE(s.tap({0, 0}, 1911));
  EXPECT_FALSE(s.tap({15, 0}, 1950));
}

TEST(PolylineDraft, SkipsCloseTapsAndLeavesTheHoverOutOfTheFinishedShape) {
  PolylineDraft d;
  EXPECT_FALSE(d.finished());
  EXPECT_TRUE(d.add({0, 0}));
  EXPECT_FALSE(d.add({1.9, 0}));
  EXPECT_TRUE(d.add({10, 0}));
  EXPECT_FALSE(d.hover({10, 0}));
  EXPECT_TRUE(d.hover({10, 10}));
  EXPECT_EQ(d.draft()->pathPoints.size(), 3);
  EXPECT_EQ(d.finished()->pathPoints.size(), 2);
  EXPECT_TRUE(d.clear());
  EXPECT_FALSE(d.clear());
}

TEST(UndoStacks, StepsBothWaysDropRedoOnChangeAndKeepTheNewestSteps) {
  UndoStacks<int> s;
  int current = 0;
  for (int i = 1; i <= UndoStacks<int>::kLimit + 5; ++i) s.record(std::exchange(current, i));
  EXPECT_EQ(s.undo.size(), UndoStacks<int>::kLimit);
  EXPECT_EQ(s.undo.first(), 5) << "the oldest steps go first";
  ASSERT_TRUE(s.step(true, current));
  EXPECT_EQ(current, UndoStacks<int>::kLimit + 4);
  ASSERT_TRUE(s.step(false, current));
  EXPECT_EQ(current, UndoStacks<int>::kLimit + 5);
  EXPECT_FALSE(s.step(false, current));
  s.step(true, current);
  s.record(std::exchange(current, -1));
  EXPECT_TRUE(s.redo.isEmpty());
}

}  // namespace
}  // namespace app
