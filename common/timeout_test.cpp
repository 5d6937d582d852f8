#include "common/timeout.h"

#include "common/wait_for_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace common {
namespace {

using namespace std::chrono_literals;

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value) {
  co_await QCoro::sleepFor(delay);
  co_return value;
}

QCoro::Task<void> failAfter(std::chrono::milliseconds delay) {
  co_await QCoro::sleepFor(delay);
  throw std::runtime_error("inner failure");
}

class TimeoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "timeout_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
};

TEST_F(TimeoutTest, ResultArrivesInTime) {
  EXPECT_EQ(waitForTask(withTimeout(valueAfter(1ms, 7), 2s)), 7);
  EXPECT_EQ(waitForTask(withTimeout(valueAfter(0ms, 8), 0ms)), 8);  // ready before the timer can fire
}

TEST_F(TimeoutTest, SlowTaskTimesOut) {
  try {
    waitForTask(withTimeout(valueAfter(150ms, 1), 20ms));
    FAIL() << "no time-out";
  } catch (const TimeoutError& e) {
    EXPECT_EQ(e.limit(), 20ms);
    EXPECT_GE(e.waited(), 15ms);
    EXPECT_LT(e.waited(), 140ms);
  }
  // The abandoned task finishes later; its result must be dropped without touching the gone waiter.
  waitForTask(QCoro::sleepFor(250ms));
}

TEST_F(TimeoutTest, InnerErrorPassesThrough) {
  EXPECT_THROW(waitForTask(withTimeout(failAfter(1ms), 2s)), std::runtime_error);
}

}  // namespace
}  // namespace common
