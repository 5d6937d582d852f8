#include "common/cancel_token.h"

#include "common/clock.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace common {
namespace {

TEST(CancelToken, FirstReasonWinsAndCallbacksRunOnce) {
  CancelToken token;
  CancelToken copy = token;
  QStringList seen;
  token.onCancel([&](const QString& reason) { seen << QLatin1String("a:") + reason; });
  const int removed = token.onCancel([&](const QString&) { seen << QStringLiteral("removed"); });
  token.removeCallback(removed);

  copy.cancel(QStringLiteral("closed"));
  token.cancel(QStringLiteral("again"));
  EXPECT_TRUE(token.isCancelled());
  EXPECT_EQ(token.reason(), QStringLiteral("closed"));

  token.onCancel([&](const QString& reason) { seen << QLatin1String("late:") + reason; });
  EXPECT_EQ(seen, (QStringList{"a:closed", "late:closed"}));
}

TEST(CancelToken, CallbackMayTouchTheToken) {
  CancelToken token;
  bool sawCancelled = false;
  token.onCancel([&](const QString&) { sawCancelled = token.isCancelled(); });
  token.cancel();
  EXPECT_TRUE(sawCancelled);
}

TEST(ManualClock, MovesOnlyWhenTold) {
  ManualClock clock(1'000'000, 50);
  clock.advance(1500);
  EXPECT_EQ(clock.wallMicros(), 1'001'500);
  EXPECT_EQ(clock.monotonicMicros(), 1550);
  EXPECT_EQ(clock.wallMillis(), 1001);
  clock.setWallMicros(0);
  clock.advance(-10);
  EXPECT_EQ(clock.monotonicMicros(), 1550);
  EXPECT_GT(systemClock().wallMicros(), 1'600'000'000'000'000);
}

}  // namespace
}  // namespace common
