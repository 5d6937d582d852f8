// A Secret Service that never answers, on a private bus of this test: it owns the bus name and
// swallows every call, as a service behind an unanswered unlock prompt does.
#include "platform/plugins/secure_storage/secure_storage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

class SilentService : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }  // never replies
};

class SilentSecretService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "secure_storage_timeout_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // never destroyed: Qt tears down its own globals at exit
    bus_ = new QProcess;
    bus_->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus_->waitForReadyRead(5000)) << "dbus-daemon did not start";
    const QByteArray address = bus_->readLine().trimmed();
    // Before anything in this process touches the session bus, libsecret included.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection peer = QDBusConnection::connectToBus(QString::fromUtf8(address), "silent-secret-service");
    ASSERT_TRUE(peer.isConnected());
    ASSERT_TRUE(peer.registerVirtualObject("/", new SilentService, QDBusConnection::SubPath));
    ASSERT_TRUE(peer.registerService("org.freedesktop.secrets"));
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus("silent-secret-service");
    bus_->kill();
    bus_->waitForFinished(3000);
  }

  static SecureStorageResult awaitResult(QFuture<SecureStorageResult> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
  }

  static inline QProcess* bus_ = nullptr;
};

TEST_F(SilentSecretService, EveryCallEndsByItsTimeOutEvenWhenQueuedBehindOthers) {
  SecureStorage storage(400ms);
  QElapsedTimer clock;
  clock.start();
  std::vector<QFuture<SecureStorageResult>> calls;
  for (int i = 0; i < 17; ++i) {
    const QString key = QString("settings.ai.secret.p%1.apiKey").arg(i);
    calls.push_back(i % 3 == 0 ? storage.read(key) : i % 3 == 1 ? storage.write(key, "secret") : storage.remove(key));
  }
  for (auto& call : calls) {
    const SecureStorageResult result = awaitResult(call);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, std::nullopt);
    EXPECT_TRUE(result.error.contains("no answer within 0.4 s")) << result.error.toStdString();
  }
  // The deadline counts from each call, not from when the calls before it gave up.
  EXPECT_LT(clock.elapsed(), 3000);

  // The lane is not stuck behind the abandoned calls.
  clock.restart();
  EXPECT_TRUE(awaitResult(storage.read("later")).error.contains("no answer"));
  EXPECT_GE(clock.elapsed(), 350);
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(SilentSecretService, DestroyingTheStoreWithCallsInFlightEndsThemAtOnce) {
  auto storage = std::make_unique<SecureStorage>(60s);
  QFuture<SecureStorageResult> inFlight = storage->read("auth.token");
  QFuture<SecureStorageResult> queued = storage->write("auth.token", "t");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);  // the read is on the wire

  QElapsedTimer clock;
  clock.start();
  storage.reset();
  EXPECT_LT(clock.elapsed(), 1000);
  for (auto* call : {&inFlight, &queued}) {
    ASSERT_TRUE(call->isFinished());
    const SecureStorageResult result = call->result();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("closed")) << result.error.toStdString();
  }
}

}  // namespace
}  // namespace platform
