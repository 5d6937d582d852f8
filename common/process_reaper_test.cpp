#include "common/process_reaper.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "common/wait_for_task.h"

namespace common {
namespace {

class ProcessReaperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "process_reaper_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }

  static std::unique_ptr<QProcess> sleeper() {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }
};

TEST_F(ProcessReaperTest, ARunningProcessIsKilledAndDeletedByTheEventLoopNotWaitedFor) {
  std::unique_ptr<QProcess> process = sleeper();
  QPointer<QProcess> watched = process.get();
  reapWithoutWaiting(std::move(process));
  ASSERT_FALSE(watched.isNull()) << "the call returns before the process has finished";
  EXPECT_NE(watched->state(), QProcess::NotRunning);
  waitForTask([](QPointer<QProcess> p) -> QCoro::Task<void> { co_await qCoro(p.data(), &QObject::destroyed); }(watched));
  EXPECT_TRUE(watched.isNull());
}

TEST_F(ProcessReaperTest, AsADeleterItReapsWhatItsOwnerLeavesRunning) {
  QPointer<QProcess> watched;
  {
    ReapedProcess owned(sleeper().release());
    watched = owned.get();
  }
  ASSERT_FALSE(watched.isNull());
  waitForTask([](QPointer<QProcess> p) -> QCoro::Task<void> { co_await qCoro(p.data(), &QObject::destroyed); }(watched));
  EXPECT_TRUE(watched.isNull());

  // A process that is not running goes at once.
  QPointer<QProcess> idle;
  {
    ReapedProcess owned(new QProcess);
    idle = owned.get();
  }
  EXPECT_TRUE(idle.isNull());
}

}  // namespace
}  // namespace common
