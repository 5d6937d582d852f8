#include <gtest/gtest.h>

#include "app/core/history/history_messages.h"
#include "app/features/annotation/annotation_session_codec.h"
#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using test::rectMark;

std::optional<qint64> badgeOf(const AnnotationEditorState& s, int i) {
  return s.marks()[i].sequenceBadge ? std::optional(s.marks()[i].sequenceBadge->number) : std::nullopt;
}

Mark withBadge(Mark mark, qint64 number) {
  SequenceBadgeStyle badge;
  badge.number = number;
  mark.sequenceBadge = badge;
  return mark;
}

TEST(AnnotationEditorController, RecordsUndoesAndRedoesWholeMarkLists) {
  AnnotationEditorController c(nullptr);
  c.addMark(rectMark("a"));
  c.addMark(rectMark("b"));
  c.addMark(rectMark("c"));
  EXPECT_EQ(c.state().selectedMarkId(), "c");
  c.undo();
  EXPECT_EQ(c.state().marks().size(), 2);
  EXPECT_FALSE(c.state().selectedMarkId());
  EXPECT_EQ(c.state().revision, 4);
  EXPECT_EQ(c.state().document.history().redoDepth(), 1);
  c.redo();
  EXPECT_EQ(c.state().marks().size(), 3);
  EXPECT_EQ(c.state().revision, 5);
  c.undo();
  c.addMark(rectMark("d"));
  EXPECT_TRUE(c.state().document.history().redoDepth() == 0);
  EXPECT_EQ(c.state().document.history().undoDepth(), 3);

  // Preconditions that fail record nothing.
  const qint64 revision = c.state().revision;
  c.selectMark(std::nullopt);
  c.deleteSelected();
  c.updateMarkText("missing", "x");
  c.moveSelected(QPointF(1, 1));
  EXPECT_EQ(c.state().revision, revision);
  AnnotationEditorController empty(nullptr);
  empty.clearAll();
  empty.undo();
  empty.redo();
  EXPECT_EQ(empty.state().revision, 0);
}

TEST(AnnotationEditorController, ToolsSelectionZoomAndStyles) {
  AnnotationEditorController c(nullptr);
  c.addMark(rectMark("a", QRectF(0, 0, 10, 10), MarkType::arrow));
  c.setActiveTool(MarkType::pen);
  EXPECT_FALSE(c.state().selectedMarkId());
  c.selectMark(QStringLiteral("a"));
  EXPECT_FALSE(c.state().activeTool);
  c.setActiveTool(std::nullopt);
  EXPECT_EQ(c.state().selectedMarkId(), "a");
  MarkStyle red = defaultMarkStyle(MarkType::arrow);
  red.color = 0xFFFF0000;
  c.updateSelectedStyle(red);
  EXPECT_EQ(c.state().marks()[0].style.color, 0xFFFF0000u);
  EXPECT_EQ(c.state().styleFor(MarkType::arrow).color, 0xFFFF0000u);
  c.setZoom(0.3);
  EXPECT_EQ(c.state().zoom, 0.5);
  c.setZoom(4);
  EXPECT_EQ(c.state().zoom, 3.0);
  c.setZoom(std::nan(""));
  EXPECT_EQ(c.state().zoom, 3.0);
}

TEST(AnnotationEditorController, MovingAndResizingAPenMovesItsStroke) {
  AnnotationEditorController c(nullptr);
  Mark pen = rectMark("p", QRectF(0, 0, 10, 10), MarkType::pen);
  pen.strokePoints = {{QPointF(0, 0), std::nullopt}, {QPointF(10, 10), std::nullopt}};
  c.addMark(pen);
  c.moveSelected(QPointF(5, 7));
  EXPECT_EQ(c.state().marks()[0].strokePoints[1].position, QPointF(15, 17));
  c.resizeSelected(QRectF(5, 7, 20, 40));
  EXPECT_EQ(c.state().marks()[0].strokePoints[1].position, QPointF(25, 47));
}

TEST(AnnotationEditorController, NumbersNewMarksAfterTheHighestBadge) {
  AnnotationEditorController c(nullptr);
  c.setSequenceEnabled(true);
  c.addMark(withBadge(rectMark("a"), 1));
  c.addMark(withBadge(rectMark("b"), 5));
  c.addMark(rectMark("c"), false);
  c.addMark(rectMark("d"));
  c.addMark(rectMark("m", {}, MarkType::mask));
  c.addMark(rectMark("b2", {}, MarkType::blur));
  EXPECT_EQ(badgeOf(c.state(), 2), std::nullopt);
  EXPECT_EQ(badgeOf(c.state(), 3), 6);
  EXPECT_EQ(badgeOf(c.state(), 4), std::nullopt);
  EXPECT_EQ(badgeOf(c.state(), 5), std::nullopt);
  c.setSequenceEnabled(false);
  c.addMark(rectMark("e"));
  EXPECT_EQ(badgeOf(c.state(), 6), std::nullopt);
}

TEST(AnnotationEditorController, RenumbersInPaintOrderSkippingEffects) {
  AnnotationEditorController c(nullptr);
  c.addMark(withBadge(rectMark("arrow", {}, MarkType::arrow), 7));
  c.addMark(withBadge(rectMark("mask", {}, MarkType::mask), 4));
  c.addMark(rectMark("text", {}, MarkType::text));
  c.addMark(withBadge(rectMark("pen", {}, MarkType::pen), 2));
  const qint64 revision = c.state().revision;
  c.renumberAll();
  EXPECT_EQ(badgeOf(c.state(), 0), 1);
  EXPECT_EQ(badgeOf(c.state(), 1), 4);
  EXPECT_EQ(badgeOf(c.state(), 2), 2);
  EXPECT_EQ(badgeOf(c.state(), 3), 3);
  EXPECT_EQ(c.state().revision, revision + 1);
}

TEST(AnnotationEditorController, BadgeStepChangesTheMarkAndTheInheritedLook) {
  AnnotationEditorController c(nullptr);
  c.addMark(withBadge(rectMark("a"), 4));
  c.updateSequenceSize(48);
  EXPECT_EQ(c.state().marks()[0].sequenceBadge->size, 48);
  EXPECT_EQ(c.state().sequenceStyle.size, 48);
  EXPECT_EQ(c.state().sequenceStyle.number, 1);
  c.undo();
  EXPECT_EQ(c.state().marks()[0].sequenceBadge->size, 22);
  EXPECT_EQ(c.state().sequenceStyle.size, 48);

  c.selectMark(QStringLiteral("a"));
  c.updateSequenceColor(0xFF2563EB);
  c.updateSequenceOpacity(0.5);
  EXPECT_EQ(c.state().marks()[0].sequenceBadge->backgroundColor, 0x802563EBu);
  c.updateSequenceColor((c.state().marks()[0].sequenceBadge->backgroundColor & 0xFF000000) | 0x00EF4444);
  EXPECT_EQ(c.state().marks()[0].sequenceBadge->backgroundColor, 0x80EF4444u);

  // A mark without a badge gets one built from the inherited look.
  c.addMark(rectMark("b"));
  c.updateSequenceShape(SequenceBadgeShape::roundedSquare);
  ASSERT_TRUE(c.state().marks()[1].sequenceBadge);
  EXPECT_EQ(c.state().marks()[1].sequenceBadge->shape, SequenceBadgeShape::roundedSquare);
  EXPECT_EQ(c.state().marks()[1].sequenceBadge->number, 1);

  // Hand-set numbers: only 1..999.
  const qint64 revision = c.state().revision;
  c.updateSequenceNumber(0);
  c.updateSequenceNumber(1000);
  EXPECT_EQ(c.state().revision, revision);
  c.updateSequenceNumber(12);
  EXPECT_EQ(c.state().marks()[1].sequenceBadge->number, 12);
  EXPECT_FALSE(c.state().marks()[1].sequenceBadge->autoIncrement);
  c.deleteSelectedSequenceBadge();
  EXPECT_FALSE(c.state().marks()[1].sequenceBadge);
  const qint64 afterDelete = c.state().revision;
  c.deleteSelectedSequenceBadge();
  c.updateSequenceSize(std::numeric_limits<double>::infinity());
  EXPECT_EQ(c.state().revision, afterDelete);
}

// A main window whose saves answer as told and are counted.
struct FakeHistory {
  int calls = 0;
  std::optional<HistoryToolContext> answer = HistoryToolContext{"record-1", 2, true};
  Json lastPayload;
  AnnotationHistorySave save() {
    return [this](AnnotationHistoryEntry entry) -> QCoro::Task<std::optional<HistoryToolContext>> {
      ++calls;
      lastPayload = kHistorySave.request.encode(annotationHistoryRequest(entry));
      co_return answer;
    };
  }
};

ToolTransfer imageTransfer(const QString& id, const QString& path) {
  ToolTransfer t;
  t.transferId = id;
  t.target = DesktopWindowKind::annotationEditor;
  t.input = test::imageInput(path, 100, 80, id);
  return t;
}

AnnotationEditorController& historyOn(AnnotationEditorController& c, bool on = true) {
  c.setHistoryEnabledSource([on]() -> QCoro::Task<bool> { co_return on; });
  return c;
}

TEST(AnnotationEditorTransfers, SameTransferTwiceIsReused) {
  AnnotationEditorController c(nullptr);
  historyOn(c);
  FakeHistory history;
  const Json first = transferPreservationJson(waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t1", "/img/a.png"), history.save())));
  EXPECT_EQ(first.value("previousMarkCount", -1), 0);
  c.addMark(rectMark("a"));
  const Json second = transferPreservationJson(waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t1", "/img/a.png"), history.save())));
  EXPECT_EQ(second, (Json{{"reusedTransfer", true}}));
  EXPECT_EQ(c.state().marks().size(), 1);
  EXPECT_EQ(history.calls, 0);
}

TEST(AnnotationEditorTransfers, AFailedTransferCanBeOfferedAgain) {
  AnnotationEditorController c(nullptr);
  historyOn(c);
  FakeHistory history;
  ToolTransfer broken = imageTransfer("t2", "/img/b.png");
  broken.modulePayload = {{"moduleState", {{"zoom", "wide"}}}};
  EXPECT_THROW(waitForTask(c.preserveAndAcceptTransfer(broken, history.save())), common::JsonTypeError);
  EXPECT_FALSE(c.lastTransferId());
  // Offered again it is tried again, not answered as already taken.
  EXPECT_THROW(waitForTask(c.preserveAndAcceptTransfer(broken, history.save())), common::JsonTypeError);
  broken.modulePayload = {{"moduleState", {{"zoom", 2}, {"input", toJson(test::imageInput("/img/b.png", 100, 80))}}}};
  waitForTask(c.preserveAndAcceptTransfer(broken, history.save()));
  EXPECT_EQ(c.lastTransferId(), "t2");
  EXPECT_EQ(c.state().zoom, 2.0);
}

TEST(AnnotationEditorTransfers, UnsavedWorkIsArchivedBeforeItIsReplaced) {
  AnnotationEditorController c(nullptr);
  historyOn(c);
  FakeHistory history;
  waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t1", "/img/a.png"), history.save()));
  // An image without marks or edits is not archived.
  waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t2", "/img/b.png"), history.save()));
  EXPECT_EQ(history.calls, 0);

  c.addMark(rectMark("a"));
  const Json result = transferPreservationJson(waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t3", "/img/c.png"), history.save())));
  EXPECT_EQ(history.calls, 1);
  EXPECT_EQ(history.lastPayload["preserveBeforeReplace"], true);
  EXPECT_EQ(history.lastPayload["moduleState"]["savedRevision"], 1);
  EXPECT_EQ(result["previousImagePath"], "/img/b.png");
  EXPECT_EQ(result["previousMarkCount"], 1);
  EXPECT_EQ(result["previousSavedToHistory"], true);
  EXPECT_EQ(result["previousHistory"]["recordId"], "record-1");
  EXPECT_EQ(c.state().input->path, "/img/c.png");

  // No context back: the transfer is refused and the work stays.
  c.addMark(rectMark("b"));
  history.answer.reset();
  try {
    waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t4", "/img/d.png"), history.save()));
    ADD_FAILURE() << "expected a refusal";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "原批注未保存到历史，已取消换图");
  }
  EXPECT_EQ(c.state().input->path, "/img/c.png");
  EXPECT_EQ(c.lastTransferId(), "t3");
}

TEST(AnnotationEditorTransfers, NothingIsArchivedWhileHistoryIsOff) {
  AnnotationEditorController c(nullptr);
  historyOn(c, false);
  FakeHistory history;
  c.acceptInput(test::imageInput("/img/a.png", 10, 10));
  c.addMark(rectMark("a"));
  const Json result = transferPreservationJson(waitForTask(c.preserveAndAcceptTransfer(imageTransfer("t1", "/img/b.png"), history.save())));
  EXPECT_EQ(history.calls, 0);
  EXPECT_EQ(result["previousSavedToHistory"], false);
  EXPECT_EQ(c.state().input->path, "/img/b.png");
}

TEST(AnnotationEditorTransfers, HandedOverSessionKeepsTheToolsOfAnEditorInUse) {
  AnnotationEditorController fresh(nullptr);
  Json session = {{"input", toJson(test::imageInput("/img/a.png", 10, 10))},
                  {"sequenceEnabled", true},
                  {"activeTool", "pen"},
                  {"marks", Json::array({markToJson(rectMark("x"))})}};
  ToolTransfer t;
  t.transferId = "t1";
  t.target = DesktopWindowKind::annotationEditor;
  t.modulePayload = {{"moduleState", session}};
  t.history = HistoryToolContext{"rec", 3, true};
  fresh.acceptTransfer(t);
  EXPECT_TRUE(fresh.state().sequenceEnabled);
  EXPECT_EQ(fresh.state().activeTool, MarkType::pen);
  EXPECT_EQ(fresh.state().history->recordId, "rec");

  AnnotationEditorController used(nullptr);
  used.setActiveTool(MarkType::text);
  used.acceptTransfer(t);
  EXPECT_FALSE(used.state().sequenceEnabled);
  EXPECT_EQ(used.state().activeTool, MarkType::text);
  EXPECT_EQ(used.state().marks().size(), 1);
}

}  // namespace
}  // namespace app
