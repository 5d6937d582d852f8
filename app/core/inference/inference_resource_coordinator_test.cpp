#include "app/core/inference/inference_resource_coordinator.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/wait_for_task.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Runs the event loop for a while so queued deliveries and timers happen.
void spin(std::chrono::milliseconds time = 20ms) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Records what each acquire ends with.
struct Outcome {
  std::optional<InferenceResourceLease> lease;
  QString error;
};

QCoro::Task<void> track(QCoro::Task<InferenceResourceLease> task, Outcome& outcome, std::vector<QString>* grants = nullptr,
                        QString label = {}) {
  try {
    outcome.lease = co_await task;
    if (grants) grants->push_back(label);
  } catch (const std::exception& error) {
    outcome.error = QString::fromUtf8(error.what());
  }
}

class CoordinatorTest : public ::testing::Test {
 protected:
  InferenceResourceCoordinator coordinator;
};

TEST_F(CoordinatorTest, QueuedRequestsAreGrantedByPriorityThenArrival) {
  const auto held = common::waitForTask(coordinator.acquire(InferencePriority::background, "ocr"));
  EXPECT_EQ(held.id, "inference-lease-0");

  std::vector<QString> grants;
  Outcome background, interactive, foreground, interactiveLater;
  auto a = track(coordinator.acquire(InferencePriority::background, "ocr"), background, &grants, "background");
  auto b = track(coordinator.acquire(InferencePriority::interactive, "ocr"), interactive, &grants, "interactive");
  auto c = track(coordinator.acquire(InferencePriority::foreground, "ocr"), foreground, &grants, "foreground");
  auto d = track(coordinator.acquire(InferencePriority::interactive, "ocr"), interactiveLater, &grants, "interactive2");
  spin();
  EXPECT_TRUE(grants.empty());
  EXPECT_EQ(coordinator.waitingCount(), 4);

  coordinator.release(held);
  spin();
  ASSERT_EQ(grants, std::vector<QString>{"interactive"});
  coordinator.release(*interactive.lease);
  spin();
  coordinator.release(*interactiveLater.lease);
  spin();
  coordinator.release(*foreground.lease);
  spin();
  EXPECT_EQ(grants, (std::vector<QString>{"interactive", "interactive2", "foreground", "background"}));
  EXPECT_EQ(background.lease->id, "inference-lease-1");
  coordinator.release(*background.lease);
  EXPECT_TRUE(coordinator.isIdle());
}

TEST_F(CoordinatorTest, NonCountingLeaseIsGrantedWhileTheSlotIsHeld) {
  const auto held = common::waitForTask(coordinator.acquire(InferencePriority::background, "translation"));
  Outcome waiting;
  auto w = track(coordinator.acquire(InferencePriority::interactive, "ocr"), waiting);
  const auto control =
      common::waitForTask(coordinator.acquire(InferencePriority::background, "translation", false));
  EXPECT_FALSE(control.countsTowardCapacity);
  EXPECT_FALSE(waiting.lease);

  coordinator.release(held);
  spin();
  ASSERT_TRUE(waiting.lease);
  coordinator.release(*waiting.lease);
  EXPECT_FALSE(coordinator.isIdle()) << "the control lease is still active";
  coordinator.release(control);
  EXPECT_TRUE(coordinator.isIdle());
}

TEST_F(CoordinatorTest, QueueTimeoutFailsOnlyTheExpiredRequestAndLeavesAGapInIds) {
  const auto held = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  Outcome expires, next;
  auto e = track(coordinator.acquire(InferencePriority::interactive, "ocr", true, 30ms), expires);
  auto n = track(coordinator.acquire(InferencePriority::background, "semantic"), next);
  spin(80ms);
  EXPECT_EQ(expires.error, "Inference resource queue timed out for ocr.");
  EXPECT_EQ(coordinator.waitingCount(), 1);

  coordinator.release(held);
  spin();
  ASSERT_TRUE(next.lease);
  EXPECT_EQ(next.lease->id, "inference-lease-2");
  coordinator.release(*next.lease);
}

TEST_F(CoordinatorTest, GrantCancelsTheTimeout) {
  const auto held = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  Outcome granted;
  auto g = track(coordinator.acquire(InferencePriority::interactive, "ocr", true, 40ms), granted);
  coordinator.release(held);
  spin(100ms);
  ASSERT_TRUE(granted.lease);
  EXPECT_TRUE(granted.error.isEmpty());
  coordinator.release(*granted.lease);
}

TEST_F(CoordinatorTest, ZeroTimeoutIsGrantedWhenTheSlotIsFree) {
  const auto lease = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr", true, 0ms));
  spin();
  coordinator.release(lease);
  EXPECT_TRUE(coordinator.isIdle());
}

TEST_F(CoordinatorTest, ReleasingTwiceFailsAndGrantsNothing) {
  const auto lease = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  coordinator.release(lease);
  const auto second = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  // Same id text from a foreign coordinator carries another token.
  InferenceResourceCoordinator other;
  const auto foreign = common::waitForTask(other.acquire(InferencePriority::interactive, "ocr"));
  EXPECT_THROW(coordinator.release(foreign), InferenceResourceStateError);
  try {
    coordinator.release(lease);
    FAIL();
  } catch (const InferenceResourceStateError& error) {
    EXPECT_STREQ(error.what(), "Inference resource lease is not active: inference-lease-0");
  }
  coordinator.release(second);
  other.release(foreign);
}

TEST_F(CoordinatorTest, InvalidArgumentsQueueNothing) {
  EXPECT_THROW(common::waitForTask(coordinator.acquire(InferencePriority::interactive, "  ")),
               InferenceInvalidArgumentError);
  EXPECT_THROW(common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr", true, -1ms)),
               InferenceInvalidArgumentError);
  EXPECT_TRUE(coordinator.isIdle());
  const auto lease = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  EXPECT_EQ(lease.id, "inference-lease-0") << "rejected requests take no sequence number";
  coordinator.release(lease);
}

}  // namespace
}  // namespace app
