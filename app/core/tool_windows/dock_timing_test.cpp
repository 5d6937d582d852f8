#include "app/core/tool_windows/dock_timing.h"

#include <QThread>

#include <gtest/gtest.h>

#include "app/core/storage/app_errors.h"

namespace app {
namespace {

TEST(DockTimingTest, IdsAreUniqueWithinOneMicrosecondAndCancelEndsTheMeasurement) {
  const common::ManualClock clock(1'700'000'000'000'000);
  DockTiming timing(clock);
  const QString first = timing.beginOcr();
  const QString second = timing.beginOcr();
  EXPECT_EQ(first, "dock-ocr-1700000000000000-0");
  EXPECT_EQ(second, "dock-ocr-1700000000000000-1");
  EXPECT_TRUE(timing.ocr().isActive(first));
  timing.cancelOcr(first);
  EXPECT_FALSE(timing.ocr().isActive(first));
  EXPECT_TRUE(timing.ocr().isActive(second));
  timing.cancelOcr("unknown");  // nothing to cancel

  const QString translation = timing.beginTranslation(std::nullopt, false);
  EXPECT_EQ(translation, "dock-translation-1700000000000000-0");
  EXPECT_EQ(timing.beginTranslation(std::nullopt, false), "dock-translation-1700000000000000-1");
  timing.cancelTranslation(translation);
  EXPECT_FALSE(timing.translation().isActive(translation));
}

TEST(DockTimingTest, ATranslationOfAnOcrIdMayContinueItsClock) {
  DockTiming timing;
  const QString ocr = timing.beginOcr();
  QThread::msleep(30);
  EXPECT_EQ(timing.beginTranslation(ocr, true), ocr) << "the given id is kept";
  EXPECT_GE(*timing.translation().elapsedMs(ocr), 30) << "counted from the OCR's dock click";
  const QString plain = timing.beginTranslation(QStringLiteral("t-1"), true);
  EXPECT_LT(*timing.translation().elapsedMs(plain), 30) << "an unknown OCR id inherits nothing";
  // A second begin of a running id keeps the running entry.
  QThread::msleep(5);
  timing.beginTranslation(QStringLiteral("t-1"), false);
  EXPECT_GE(*timing.translation().elapsedMs(plain), 5);
  EXPECT_EQ(timing.translation().elapsedMs("none"), std::nullopt);
}

}  // namespace
}  // namespace app
