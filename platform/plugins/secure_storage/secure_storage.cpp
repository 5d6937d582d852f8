#include "platform/plugins/secure_storage/secure_storage.h"

#include "platform/plugins/secure_storage/secret_service_lane.h"

namespace platform {

namespace {

QFuture<SecureStorageResult> emptyKey() {
  SecureStorageResult result;
  result.error = QStringLiteral("secure storage keys must not be empty");
  return QtFuture::makeReadyFuture(result);
}

}  // namespace

SecureStorage::SecureStorage(QObject* parent) : SecureStorage(kDefaultTimeout, parent) {}

SecureStorage::SecureStorage(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), lane_(std::make_unique<SecretServiceLane>(timeout)) {}

SecureStorage::~SecureStorage() = default;

QFuture<SecureStorageResult> SecureStorage::read(const QString& key) {
  if (key.isEmpty()) return emptyKey();
  return lane_->submit(SecretServiceLane::Operation::read, key);
}

QFuture<SecureStorageResult> SecureStorage::write(const QString& key, const QString& value) {
  if (key.isEmpty()) return emptyKey();
  return lane_->submit(SecretServiceLane::Operation::write, key, value);
}

QFuture<SecureStorageResult> SecureStorage::remove(const QString& key) {
  if (key.isEmpty()) return emptyKey();
  return lane_->submit(SecretServiceLane::Operation::remove, key);
}

}  // namespace platform
