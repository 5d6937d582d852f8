#include <QThread>

#include <gtest/gtest.h>

#include "app/core/tool_windows/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_translation_timing.h"

namespace app {
namespace {

TEST(DockTimingTest, IdsAreUniqueWithinOneMicrosecondAndCancelEndsTheMeasurement) {
  const common::ManualClock clock(1'700'000'000'000'000);
  DockOcrTimingOwner ocr(clock);
  const QString first = ocr.begin();
  const QString second = ocr.begin();
  EXPECT_EQ(first, "dock-ocr-1700000000000000-0");
  EXPECT_EQ(second, "dock-ocr-1700000000000000-1");
  EXPECT_TRUE(ocr.elapsedMsForRequest(first));
  ocr.cancel(first);
  EXPECT_FALSE(ocr.elapsedMsForRequest(first));
  EXPECT_TRUE(ocr.elapsedMsForRequest(second));
  ocr.cancel("unknown");  // nothing to cancel

  DockTranslationTimingOwner translation(clock);
  EXPECT_EQ(translation.begin(std::nullopt, 0), "dock-translation-1700000000000000-0");
  EXPECT_EQ(translation.begin(std::nullopt, 0), "dock-translation-1700000000000000-1");
  EXPECT_EQ(translation.begin(first, 12.5), first) << "a given id is kept";
}

TEST(DockTimingTest, AnOcrMeasurementCountsFromItsDockClick) {
  DockOcrTimingOwner ocr;
  const QString id = ocr.begin();
  QThread::msleep(20);
  EXPECT_GE(*ocr.elapsedMsForRequest(id), 20);
}

}  // namespace
}  // namespace app
