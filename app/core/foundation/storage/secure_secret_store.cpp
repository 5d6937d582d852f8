#include "app/core/foundation/storage/secure_secret_store.h"

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/app_errors.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {
namespace {

void check(const common::Lifetime::Guard& store, const platform::SecureStorageResult& result, const char* operation,
           const QString& key) {
  if (!store.alive()) throw StateError(QStringLiteral("secure storage %1 of %2 ended: the store was closed").arg(operation, key));
  if (!result.ok) throw StateError(QStringLiteral("secure storage %1 of %2 failed: %3").arg(operation, key, result.error));
}

}  // namespace

QCoro::Task<std::optional<QString>> SecureSecretStore::read(QString key) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const platform::SecureStorageResult result = co_await storage_.read(key);
  check(alive, result, "read", key);
  co_return result.value;
}

QCoro::Task<void> SecureSecretStore::write(QString key, QString value) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const platform::SecureStorageResult result = co_await storage_.write(key, value);
  check(alive, result, "write", key);
}

QCoro::Task<void> SecureSecretStore::remove(QString key) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const platform::SecureStorageResult result = co_await storage_.remove(key);
  check(alive, result, "delete", key);
}

QCoro::Task<std::optional<QString>> SecureSecretStore::unreachableReason() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const platform::SecureStorageResult result = co_await storage_.read(QStringLiteral("tolvane.reachability"));
  if (!alive.alive()) throw StateError(QStringLiteral("secure storage check ended: the store was closed"));
  if (result.ok) co_return std::nullopt;
  co_return result.error;
}

}  // namespace app
