// The pure parts of group moves and dock timing: snap search at its boundaries, the merged group,
// and the key order and values of the dock timing results.
#include <gtest/gtest.h>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"
#include "app/core/tool_windows/groups/tool_window_collision.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/groups/tool_window_group_merge.h"

namespace app {
namespace {

using common::Json;

// A 600 x 400 target at (1000, 500).
const QRectF kTarget(1000, 500, 600, 400);

TEST(ToolGroupSnapTest, BoundariesOfOverlapAndDistance) {
  struct Case {
    const char* name;
    QRectF moving;
    std::optional<ToolGroupSnapResult> expected;
  };
  const Case cases[] = {
      // Left of the target: a gap of exactly 16 with a vertical overlap of exactly 48.
      {"gap 16, overlap 48", QRectF(384, 852, 600, 400), ToolGroupSnapResult{16, QRectF(400, 852, 600, 400)}},
      {"gap 16.1", QRectF(383.9, 852, 600, 400), std::nullopt},
      {"overlap 47.9", QRectF(384, 852.1, 600, 400), std::nullopt},
      // Below the target: its top 16 under the target's bottom, 48 across.
      {"below, gap 16, overlap 48", QRectF(1552, 916, 600, 400), ToolGroupSnapResult{16, QRectF(1552, 900, 600, 400)}},
      {"below, overlap 47.9", QRectF(1552.1, 916, 600, 400), std::nullopt},
      // Overlapping bodies with no side in reach: only the title strips decide.
      {"strips overlap", QRectF(1200, 530, 600, 400), ToolGroupSnapResult{0, QRectF(1200, 530, 600, 400)}},
      {"strips only touch", QRectF(1200, 544, 600, 400), std::nullopt},
      {"far away", QRectF(0, 0, 100, 100), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(findToolGroupSnap(c.moving, kTarget), c.expected) << c.name;
}

TEST(ToolGroupSnapTest, TiesGoLeftOfTheTargetFirst) {
  // A 10 wide target and a moving window 22 wide centred over it: both side positions are 16 away.
  const QRectF target(100, 0, 10, 300);
  const QRectF moving(94, 0, 22, 300);
  const auto snap = findToolGroupSnap(moving, target);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->distance, 16);
  EXPECT_EQ(snap->bounds, QRectF(78, 0, 22, 300)) << "left of the target wins the tie";
}

TEST(ToolGroupSizeTest, MinimumMaximumAndHeader) {
  EXPECT_EQ(toolGroupMinimumSize({}), QSizeF(550, 380));
  EXPECT_TRUE(std::isinf(toolGroupMaximumSize({}).width()));
  EXPECT_EQ(toolGroupHeaderRect(QRectF(5, 6, 700, 30)), QRectF(5, 6, 700, 30));
  EXPECT_EQ(toolGroupHeaderRect(QRectF(5, 6, 700, 300)), QRectF(5, 6, 700, 44));
}

TEST(ToolGroupMergeTest, MovedTabsSkipKindsTheKeeperHasAndTheFrameIsClamped) {
  const ToolWindowGroup keeper =
      ToolWindowGroup::single("k", ToolTabRef::primary(DesktopWindowKind::ocr), QRectF(10, 20, 300, 2000), "DP-1", false);
  const std::vector<ToolTabRef> other = {ToolTabRef::primary(DesktopWindowKind::ocr), ToolTabRef::primary(DesktopWindowKind::history),
                                         ToolTabRef::primary(DesktopWindowKind::aiChat)};
  const std::vector<ToolTabRef> taken = {ToolTabRef::primary(DesktopWindowKind::aiChat)};
  const std::vector<ToolTabRef> moved = tabsToMerge(keeper.tabs(), taken, other);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.front().kind, DesktopWindowKind::history);

  const ToolWindowGroup merged = buildMergedPrimaryGroup(keeper, moved, true, QStringLiteral("history:default"));
  EXPECT_EQ(merged.tabs().size(), 2u);
  EXPECT_EQ(merged.activeTabId(), "history:default");
  EXPECT_TRUE(merged.pinned());
  EXPECT_EQ(merged.revision(), 1);
  EXPECT_EQ(merged.bounds(), QRectF(QPointF(10, 20), clampToolGroupSize({300, 2000}, {DesktopWindowKind::ocr, DesktopWindowKind::history})));
  EXPECT_FALSE(merged.expandedBounds());
  EXPECT_EQ(buildMergedPrimaryGroup(keeper, moved, false, QStringLiteral("nope")).activeTabId(), "ocr:default")
      << "an unknown active id falls back to the first tab";
  EXPECT_EQ(buildMergedPrimaryGroup(keeper, moved, false, std::nullopt).activeTabId(), "ocr:default");
}

TEST(DockOcrTimingTest, GoldenResultWithItsKeyOrder) {
  common::ManualClock clock(1'700'000'000'000'000, 0);
  DockOcrTimingOwner owner(clock);
  const QString id = owner.begin();
  EXPECT_EQ(id, "dock-ocr-1700000000000000-0");
  EXPECT_EQ(owner.begin(), "dock-ocr-1700000000000000-1") << "the counter tells apart ids of one microsecond";
  clock.advance(1500);
  owner.markWindowReady(id);
  clock.advance(1000);
  owner.markScreenshotHandoff(id);
  owner.markWindowReady(id);  // kept at its first value
  clock.advance(500);
  owner.markOcrStart(id);
  clock.advance(10250);
  owner.markServiceResult(id);
  clock.advance(4000);
  EXPECT_EQ(toJson(owner.snapshot(id)).value("success", true), false);
  const auto result = owner.finishRendered(id, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(toJson(*result).dump(),
            R"({"requestId":"dock-ocr-1700000000000000-0","success":true,"dockClickToResultRenderedMs":17.25,)"
            R"("dockClickToServiceResultMs":13.25,"serviceResultToRenderedFrameMs":4.0,"dockToOcrWindowReadyMs":1.5,)"
            R"("screenshotHandoffMs":2.5,"dockClickToWindowReadyMs":1.5,"windowReadyToOcrStartMs":1.5,"ocrServiceMs":10.25,)"
            R"("dockClickToRenderedMs":17.25})");
  EXPECT_EQ(toJson(owner.snapshot(id))["success"], true);

  clock.advance(750);
  EXPECT_EQ(owner.finishRendered(id, false)->dockClickToResultRenderedMs, 18.0) << "a second paint replaces the result";
  owner.markRecordWritten(id);
  EXPECT_FALSE(owner.finishRendered(id, true));
  EXPECT_EQ(owner.elapsedMsForRequest(id), 18.0);
  owner.cancel(id);
  EXPECT_TRUE(toJson(owner.snapshot(id)).empty());
  EXPECT_FALSE(owner.elapsedMsForRequest(id));
  EXPECT_FALSE(owner.elapsedMsForRequest("dock-ocr-unknown"));
}

TEST(DockTranslationTimingTest, GoldenResultWithoutOcrMarks) {
  common::ManualClock clock(1'700'000'000'000'000, 0);
  DockTranslationTimingOwner owner(clock);
  const QString id = owner.begin(std::nullopt, 0);
  EXPECT_EQ(id, "dock-translation-1700000000000000-0");
  owner.markTranslationTrigger(id);
  clock.advance(2000);
  owner.markWindowReady(id);
  clock.advance(1000);
  owner.markScreenshotHandoff(id);
  clock.advance(2000);
  owner.markTranslationStart(id);
  clock.advance(4000);
  owner.markTranslationServiceResult(id);
  clock.advance(3000);
  const auto result = owner.finishRendered(id, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(toJson(*result).dump(),
            R"({"requestId":"dock-translation-1700000000000000-0","success":true,"dockOcrClickToTranslationRenderedMs":12.0,)"
            R"("dockClickToOcrServiceResultMs":null,"dockClickToOcrRenderedMs":null,"ocrServiceResultToTranslationStartMs":null,)"
            R"("translationTriggerToRenderedMs":12.0,"translationResultToRenderedFrameMs":3.0,"dockToTranslationWindowReadyMs":2.0,)"
            R"("screenshotHandoffMs":3.0,"dockClickToWindowReadyMs":2.0,"windowReadyToOcrStartMs":null,"ocrServiceMs":null,)"
            R"("ocrResultToTranslationStartMs":null,"translationServiceMs":4.0,"dockClickToRenderedMs":12.0})");

  // A running id is kept as it is; an inherited clock counts from the OCR's dock click.
  EXPECT_EQ(owner.begin(id, 500), id);
  EXPECT_EQ(owner.finishRendered(id, true)->totalMs, 12.0);
  const QString inherited = owner.begin(QStringLiteral("dock-ocr-x"), 20);
  clock.advance(5000);
  EXPECT_EQ(owner.finishRendered(inherited, false)->totalMs, 25.0);
}

}  // namespace
}  // namespace app
