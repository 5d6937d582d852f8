#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace platform::system {
namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "single_instance_test";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

// Every test gets its own runtime folder: never the real user's.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  }
  QTemporaryDir runtime_;
};

TEST_F(SingleInstanceTest, SecondHolderOfTheSameNameFails) {
  SingleInstance first(kTestInstanceName);
  SingleInstance second(kTestInstanceName);
  EXPECT_EQ(first.acquire().value(), SingleInstance::Acquire::Primary);
  EXPECT_EQ(second.acquire().value(), SingleInstance::Acquire::HeldElsewhere);
  first.release();
  EXPECT_EQ(second.acquire().value(), SingleInstance::Acquire::Primary);
  EXPECT_TRUE(QFileInfo(runtime_.path() + "/tolvane").isDir());
  EXPECT_EQ(QFileInfo(runtime_.path() + "/tolvane").permissions() & 0x0077, 0);
}

TEST_F(SingleInstanceTest, MessageReachesOnlyThePrimaryOfItsName) {
  SingleInstance normal(kNormalInstanceName);
  SingleInstance test(kTestInstanceName);
  ASSERT_EQ(normal.acquire().value(), SingleInstance::Acquire::Primary);
  ASSERT_EQ(test.acquire().value(), SingleInstance::Acquire::Primary);  // the two never see each other
  ASSERT_TRUE(normal.listen());
  ASSERT_TRUE(test.listen());
  QSignalSpy normalSpy(&normal, &SingleInstance::messageReceived);
  QSignalSpy testSpy(&test, &SingleInstance::messageReceived);

  // The primary confirms from its event loop, so the later start sends from another thread.
  auto sent = std::async(std::launch::async, [] { return SingleInstance::sendMessage(kTestInstanceName, kShowSettingsMessage); });
  ASSERT_TRUE(testSpy.wait(2000));
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(testSpy.at(0).at(0).toString(), QString(kShowSettingsMessage));
  QCoreApplication::processEvents();
  EXPECT_EQ(testSpy.count(), 1);
  EXPECT_EQ(normalSpy.count(), 0);
}

// Two later starts wait in the backlog; the first message is read as it is accepted and its
// receiver gives the instance up, which must not leave the second half-served.
TEST_F(SingleInstanceTest, AReceiverThatReleasesOnTheFirstOfTwoWaitingStartsEndsTheServing) {
  SingleInstance primary(kTestInstanceName);
  ASSERT_EQ(primary.acquire().value(), SingleInstance::Acquire::Primary);
  ASSERT_TRUE(primary.listen());
  int received = 0;
  QObject::connect(&primary, &SingleInstance::messageReceived, [&] {
    ++received;
    primary.release();
  });
  auto send = [] { return SingleInstance::sendMessage(kTestInstanceName, kShowSettingsMessage, 1, {}, std::chrono::milliseconds(3000)); };
  auto first = std::async(std::launch::async, send);
  auto second = std::async(std::launch::async, send);
  QThread::msleep(300);  // both connected and written before the loop looks
  while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready ||
         first.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(int(bool(first.get())) + int(bool(second.get())), 1);
}

TEST_F(SingleInstanceTest, NobodyListeningGivesUpAfterTheAttempts) {
  EXPECT_FALSE(SingleInstance::sendMessage(kTestInstanceName, kShowSettingsMessage, 3,
                                           std::chrono::milliseconds(10)));
}

TEST_F(SingleInstanceTest, AHungPrimaryIsReportedNotTrusted) {
  SingleInstance primary(kTestInstanceName);
  ASSERT_EQ(primary.acquire().value(), SingleInstance::Acquire::Primary);
  ASSERT_TRUE(primary.listen());
  // This thread is the primary's and it is busy sending: the primary cannot take the message.
  const common::Expected<void> sent = SingleInstance::sendMessage(kTestInstanceName, kShowSettingsMessage, 3,
                                                                  std::chrono::milliseconds(50),
                                                                  std::chrono::milliseconds(200));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().code, "noAnswer");
  EXPECT_EQ(sent.error().message, "the running instance (Tolvane.TestInstance) took no message within 200 ms");

  const common::Expected<void> nobody = SingleInstance::sendMessage(kNormalInstanceName, kShowSettingsMessage, 2,
                                                                    std::chrono::milliseconds(10));
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().code, "noPrimary");
}

TEST_F(SingleInstanceTest, LockIsReleasedWhenTheHolderExits) {
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TOLVANE_HOLD_INSTANCE", kTestInstanceName);
  holder.setProcessEnvironment(env);
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceHolder.DISABLED_HoldsUntilStdinCloses"});
  ASSERT_TRUE(holder.waitForStarted());
  QByteArray output;
  while (!output.contains("held\n") && holder.waitForReadyRead(5000)) output += holder.readAll();
  ASSERT_TRUE(output.contains("held\n")) << output.constData();

  SingleInstance later(kTestInstanceName);
  EXPECT_EQ(later.acquire().value(), SingleInstance::Acquire::HeldElsewhere);
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_EQ(later.acquire().value(), SingleInstance::Acquire::Primary);
}

TEST_F(SingleInstanceTest, UnsafeRuntimeFolderIsRefused) {
  QTemporaryDir elsewhere;
  struct Case {
    const char* what;
    std::function<void(const QString&)> prepare;
  };
  const Case cases[] = {
      {"symlink", [&](const QString& path) { QFile::link(elsewhere.path(), path); }},
      {"open to others", [](const QString& path) { ::mkdir(path.toLocal8Bit().constData(), 0755); ::chmod(path.toLocal8Bit().constData(), 0755); }},
      {"a file", [](const QString& path) { QFile file(path); file.open(QIODevice::WriteOnly); }},
  };
  for (const auto& c : cases) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    c.prepare(runtime.path() + "/tolvane");
    SingleInstance instance(kTestInstanceName);
    const common::Expected<SingleInstance::Acquire> acquired = instance.acquire();
    ASSERT_FALSE(acquired) << c.what;
    EXPECT_EQ(acquired.error().code, "privateFolderRefused") << c.what;
    EXPECT_TRUE(acquired.error().message.contains("tolvane")) << c.what << ": " << acquired.error().message.toStdString();
  }
}

// Child side of LockIsReleasedWhenTheHolderExits, disabled so a normal run neither runs nor skips it.
TEST(SingleInstanceHolder, DISABLED_HoldsUntilStdinCloses) {
  const QByteArray name = qgetenv("TOLVANE_HOLD_INSTANCE");
  if (name.isEmpty()) GTEST_SKIP() << "helper for another test";
  app();
  SingleInstance holder(QString::fromUtf8(name));
  ASSERT_EQ(holder.acquire().value(), SingleInstance::Acquire::Primary);
  std::cout << "held" << std::endl;
  while (std::getchar() != EOF) {
  }
}

}  // namespace
}  // namespace platform::system
