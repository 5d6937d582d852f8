#include "common/serial_queue.h"

#include "common/wait_for_task.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace common {
namespace {

using namespace std::chrono_literals;

class SerialQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "serial_queue_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
};

TEST_F(SerialQueueTest, RunsOneAtATimeInOrderAndSurvivesFailures) {
  SerialQueue queue;
  QStringList events;
  int failures = 0;
  queue.setFailureHandler([&](std::exception_ptr) { ++failures; });
  int active = 0;
  auto job = [&](QString name, std::chrono::milliseconds delay, bool fail) {
    return [&, name, delay, fail]() -> QCoro::Task<void> {
      EXPECT_EQ(++active, 1) << "two jobs ran at once";
      events << name + QLatin1String(":start");
      co_await QCoro::sleepFor(delay);
      events << name + QLatin1String(":end");
      --active;
      if (fail) throw std::runtime_error("boom");
    };
  };
  queue.enqueue(job(QStringLiteral("a"), 20ms, false));
  queue.enqueue(job(QStringLiteral("b"), 1ms, true));
  queue.enqueue([]() -> QCoro::Task<void> { throw std::logic_error("before any await"); co_return; });
  queue.enqueue(job(QStringLiteral("c"), 1ms, false));
  EXPECT_EQ(queue.pendingCount(), 4);

  waitForTask(queue.run([]() -> QCoro::Task<void> { co_return; }));
  EXPECT_EQ(events, (QStringList{"a:start", "a:end", "b:start", "b:end", "c:start", "c:end"}));
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(queue.isIdle());
}

TEST_F(SerialQueueTest, RunRethrowsToItsAwaiterOnly) {
  SerialQueue queue;
  int failures = 0;
  queue.setFailureHandler([&](std::exception_ptr) { ++failures; });
  EXPECT_THROW(waitForTask(queue.run([]() -> QCoro::Task<void> {
                 co_await QCoro::sleepFor(1ms);
                 throw std::runtime_error("mine");
               })),
               std::runtime_error);
  EXPECT_EQ(failures, 0);
  bool ran = false;
  waitForTask(queue.run([&]() -> QCoro::Task<void> {
    ran = true;
    co_return;
  }));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace common
