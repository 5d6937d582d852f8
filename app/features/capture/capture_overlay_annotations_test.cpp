#include "app/features/capture/capture_overlay_annotations.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/annotation/annotation_color_store.h"
#include "app/core/annotation/sticky_template_recent_store.h"
#include <qcoro/qcorotimer.h>
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

Mark markOf(MarkType type, const QString& id) {
  Mark m;
  m.id = id;
  m.type = type;
  m.rect = QRectF(10, 10, 40, 30);
  m.style = defaultMarkStyle(type);
  if (type == MarkType::text || type == MarkType::sticky) m.text = QStringLiteral("note");
  return m;
}

QStringList idsOf(const QList<Mark>& marks) {
  QStringList ids;
  for (const Mark& m : marks) ids.append(m.id);
  return ids;
}

struct AnnotationsFixture {
  AnnotationsFixture() : prefs(dir.filePath("prefs.json")) {
    CaptureOverlayAnnotationsDependencies d;
    d.prefs = &prefs;
    d.notify = [this](const QString& message) { notices.append(message); };
    d.pickColor = [this](AnnotationColorPickerRequest request) { pending = std::move(request); };
    d.paletteSamples = [this]() -> QCoro::Task<QList<ColorSample>> {
      ++paletteReads;
      co_await QCoro::sleepFor(std::chrono::milliseconds(20));
      co_return palette;
    };
    d.nowMicros = [] { return qint64(42); };
    a = std::make_unique<CaptureOverlayAnnotations>(std::move(d));
  }
  QTemporaryDir dir;
  platform::PreferenceStore prefs;
  QStringList notices;
  std::optional<AnnotationColorPickerRequest> pending;
  QList<ColorSample> palette;
  int paletteReads = 0;
  std::unique_ptr<CaptureOverlayAnnotations> a;
};

TEST(CaptureOverlayAnnotations, UndoAndRedoAcrossKinds) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  a.toggleTool("rect");
  a.addMark(markOf(MarkType::rect, "r"));
  a.toggleTool("text");
  a.addMark(markOf(MarkType::text, "t"));
  a.toggleTool("sticky");
  a.addMark(markOf(MarkType::sticky, "s"));
  a.updateMarkText("t", "changed");
  ASSERT_EQ(idsOf(a.marks()), (QStringList{"r", "t", "s"}));
  EXPECT_EQ(a.marks()[1].text, "changed");
  a.updateMarkText("t", "changed");  // the same text: no step
  EXPECT_EQ(a.history().undoDepth(), 4);

  // The selected sticky note goes with the undo of its adding; redo selects nothing.
  a.undo();
  EXPECT_EQ(a.marks()[1].text, "note");
  a.undo();
  EXPECT_EQ(idsOf(a.marks()), (QStringList{"r", "t"}));
  EXPECT_FALSE(a.selectedMarkId());
  a.undo();
  a.undo();
  EXPECT_TRUE(a.marks().isEmpty());
  a.undo();
  EXPECT_EQ(f.notices, QStringList{"没有可撤销的标注。"});
  for (int i = 0; i < 4; ++i) a.redo();
  EXPECT_EQ(idsOf(a.marks()), (QStringList{"r", "t", "s"}));
  EXPECT_EQ(a.marks()[1].text, "changed");
  EXPECT_FALSE(a.selectedMarkId());
  a.undo();
  a.addMark(markOf(MarkType::pen, "p"));  // a new mark drops what could be redone
  a.redo();
  EXPECT_EQ(f.notices.last(), "没有可重做的标注。");
  EXPECT_EQ(idsOf(a.marks()), (QStringList{"r", "t", "s", "p"}));
}

TEST(CaptureOverlayAnnotations, StepsShareTheirMarksAndStayBounded) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  a.toggleTool("pen");
  Mark pen = markOf(MarkType::pen, "first");
  for (int i = 0; i < 500; ++i) pen.strokePoints.append({QPointF(i, i), std::nullopt});
  a.addMark(pen);
  const MarkHistory::SharedMark first = a.history().shared().first();
  for (int i = 0; i < 250; ++i) a.addMark(markOf(MarkType::rect, QString::number(i)));
  EXPECT_EQ(a.history().undoDepth(), MarkHistory::kLimit);
  // Every step still holds the first mark itself, never a copy.
  EXPECT_EQ(a.history().shared().first().get(), first.get());
  EXPECT_EQ(first.use_count(), MarkHistory::kLimit + 2);  // the steps, the list and ours
  for (int i = 0; i < MarkHistory::kLimit; ++i) a.undo();
  EXPECT_EQ(a.marks().size(), 51);
  a.undo();
  EXPECT_EQ(f.notices, QStringList{"没有可撤销的标注。"});
}

TEST(CaptureOverlayAnnotations, StylesGoToTheSelectedMarkOrToNewMarks) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  a.toggleTool("rect");
  EXPECT_TRUE(a.contextBarOpen());
  const MarkStyle red = defaultMarkStyle(MarkType::rect).copyWith({.color = 0xFFEF4444});
  a.updateAnnotationStyle(red);  // no mark selected: the tool's style alone
  EXPECT_EQ(a.toolStyle(MarkType::rect), red);
  EXPECT_EQ(a.history().undoDepth(), 0);
  Mark rect = markOf(MarkType::rect, "r");
  rect.style = red;
  a.addMark(rect);
  const MarkStyle wide = red.copyWith({.strokeWidth = 8});
  a.updateAnnotationStyle(wide);  // the selected mark and the tool's style, one step
  EXPECT_EQ(a.marks()[0].style, wide);
  EXPECT_EQ(a.toolStyle(MarkType::rect), wide);
  EXPECT_EQ(a.history().undoDepth(), 2);
  // Tapping the active tool leaves it for selecting marks and folds the bar.
  a.toggleTool("rect");
  EXPECT_FALSE(a.activeToolId());
  EXPECT_TRUE(a.markSelectionMode());
  EXPECT_FALSE(a.contextBarOpen());
  EXPECT_FALSE(a.annotationType());
  a.selectMark(a.marks()[0]);
  EXPECT_EQ(a.annotationType(), MarkType::rect);
  EXPECT_EQ(a.currentAnnotationStyle(), wide);
  a.deleteSelectedMark();
  EXPECT_TRUE(a.marks().isEmpty());
  EXPECT_FALSE(a.contextBarOpen());
}

TEST(CaptureOverlayAnnotations, PickedColoursAreRememberedUpToTwentyAndMergedWithOtherWindows) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  a.loadCustomColors();
  a.toggleTool("sticky");
  const MarkStyle tint = defaultMarkStyle(MarkType::sticky).copyWith({.stickyBackgroundMode = StickyBackgroundMode::tint});
  a.updateAnnotationStyle(tint);
  a.startColorPicking(false);
  ASSERT_TRUE(f.pending);
  f.pending->onPicked(ColorSample{"x", 0xFF123456, {}, {}, {}});
  EXPECT_EQ(a.toolStyle(MarkType::sticky).color, 0xFF123456u);
  EXPECT_EQ(a.toolStyle(MarkType::sticky).stickyTintColor, 0xFF123456u) << "tint mode tints too";
  EXPECT_EQ(a.customColors(), QList<QRgb>{0xFF123456});

  // Another window adds a colour meanwhile: ours is written beside it, not over it.
  platform::PreferenceStore other(f.dir.filePath("prefs.json"));
  const auto storedForOther = [&] {
    other.reload();
    return AnnotationColorStore::load(other);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedForOther() == QList<QRgb>{0xFF123456}; }));
  QList<QRgb> theirs = AnnotationColorStore::load(other);
  const QFuture<bool> written = AnnotationColorStore::save(other, AnnotationColorStore::add(theirs, 0xFF0000AA), theirs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return written.isFinished(); }));
  a.applyPickedColor(0xFF00BB00, false);
  EXPECT_EQ(a.customColors(), (QList<QRgb>{0xFF123456, 0xFF00BB00, 0xFF0000AA}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedForOther() == a.customColors(); }));

  // A preset colour is applied but never stored; the 21st colour shows the limit and is still applied.
  a.applyPickedColor(0xFF60A5FA, false);
  EXPECT_EQ(a.customColors().size(), 3);
  EXPECT_TRUE(f.notices.isEmpty());
  for (QRgb c = 0xFF000001; a.customColors().size() < 20; ++c) a.rememberCustomColor(c);
  a.applyPickedColor(0xFFABCDEF, false);
  EXPECT_EQ(f.notices, QStringList{"自定义颜色最多保存 20 个。"});
  EXPECT_EQ(a.customColors().size(), 20);
  EXPECT_EQ(a.toolStyle(MarkType::sticky).color, 0xFFABCDEFu);
  a.deleteCustomColor(0xFF123456);
  EXPECT_EQ(a.customColors().size(), 19);
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedForOther() == a.customColors(); })) << "a removal sticks";
}

TEST(CaptureOverlayAnnotations, HistoryLoadsOnceAtATimeNewestFirstAndAppliesWithoutRemembering) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000);
  f.palette = {{"1", 0xFF111111, {}, {}, t0}, {"2", 0xFF222222, {}, {}, t0.addSecs(1)}, {"3", 0xFF111111, {}, {}, t0.addSecs(2)}};
  a.loadColorHistory();
  a.loadColorHistory();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.colorHistoryLoading(); }));
  EXPECT_EQ(f.paletteReads, 1);
  ASSERT_EQ(a.colorHistory().size(), 2);
  EXPECT_EQ(a.colorHistory()[0].id, "3");
  a.toggleTool("text");
  a.applyHistoryColor(a.colorHistory()[1], false);
  EXPECT_EQ(a.toolStyle(MarkType::text).color, 0xFF222222u);
  EXPECT_TRUE(a.customColors().isEmpty());
}

TEST(CaptureOverlayAnnotations, RecentTemplatesKeepSixMostRecentFirst) {
  AnnotationsFixture f;
  CaptureOverlayAnnotations& a = *f.a;
  const QList<StickyTemplateOption>& pictures = stickyTemplatePictures();
  for (int i = 0; i < 7; ++i) a.rememberStickyTemplate(pictures[i]);
  ASSERT_EQ(a.recentStickyTemplates().size(), 6);
  EXPECT_EQ(a.recentStickyTemplates().first().id, pictures[6].id);
  EXPECT_EQ(a.recentStickyTemplates().last().id, pictures[1].id);
  a.rememberStickyTemplate(pictures[3]);
  EXPECT_EQ(a.recentStickyTemplates().first().id, pictures[3].id);
  EXPECT_EQ(a.recentStickyTemplates().size(), 6);
  EXPECT_EQ(StickyTemplateRecentStore::load(f.prefs), a.recentStickyTemplates());
  a.deleteStickyTemplateRecent(pictures[3]);
  EXPECT_EQ(a.recentStickyTemplates().size(), 5);
}

}  // namespace
}  // namespace app
