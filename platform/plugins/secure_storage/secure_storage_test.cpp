// Runs against the gnome-keyring of the test session (scripts/test-session).
#include "platform/plugins/secure_storage/secure_storage.h"

#include <QCoreApplication>
#include <QUuid>

#include <gtest/gtest.h>

namespace platform {
namespace {

SecureStorageResult awaitResult(QFuture<SecureStorageResult> future) {
  future.waitForFinished();
  return future.result();
}

TEST(SecureStorage, RoundTripThroughTheSecretService) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run inside scripts/test-session";
  SecureStorage storage;
  const QString key = "settings.ai.apiKey." + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString secret = QString::fromUtf8("sk-测试-\xF0\x9F\x94\x91-") + QString(300, 'x');

  SecureStorageResult absent = awaitResult(storage.read(key));
  ASSERT_TRUE(absent.ok) << absent.error.toStdString();
  EXPECT_EQ(absent.value, std::nullopt);

  SecureStorageResult written = awaitResult(storage.write(key, secret));
  ASSERT_TRUE(written.ok) << written.error.toStdString();
  EXPECT_EQ(awaitResult(storage.read(key)).value, secret);

  // A second write replaces the item instead of adding one beside it.
  ASSERT_TRUE(awaitResult(storage.write(key, "second")).ok);
  EXPECT_EQ(awaitResult(storage.read(key)).value, QString("second"));

  // Another instance (another engine) sees the same item.
  SecureStorage other;
  EXPECT_EQ(awaitResult(other.read(key)).value, QString("second"));

  ASSERT_TRUE(awaitResult(storage.remove(key)).ok);
  EXPECT_EQ(awaitResult(storage.read(key)).value, std::nullopt);
  EXPECT_TRUE(awaitResult(storage.remove(key)).ok);
}

TEST(SecureStorage, EmptyKeyIsRefused) {
  SecureStorage storage;
  SecureStorageResult result = awaitResult(storage.write("", "v"));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
}  // namespace platform
