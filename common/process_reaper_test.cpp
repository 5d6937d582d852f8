#include "common/process_reaper.h"

#include <QCoreApplication>
#include <QPointer>

#include <QThread>

#include <gtest/gtest.h>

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

  // Runs the event loop, deferred deletions included, until the process object is gone.
  static void runUntilDeleted(const QPointer<QProcess>& process) {
    for (int turn = 0; turn < 1000 && process; ++turn) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (process) QThread::msleep(10);
    }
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
  runUntilDeleted(watched);
  EXPECT_TRUE(watched.isNull());
}

TEST_F(ProcessReaperTest, AsADeleterItReapsWhatItsOwnerLeavesRunning) {
  QPointer<QProcess> watched;
  {
    ReapedProcess owned(sleeper().release());
    watched = owned.get();
  }
  ASSERT_FALSE(watched.isNull());
  runUntilDeleted(watched);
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
