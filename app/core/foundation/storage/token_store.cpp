#include "app/core/foundation/storage/token_store.h"

#include <qcoro/qcorofuture.h>

#include <exception>

#include "app/core/foundation/storage/secure_secret_store.h"

namespace app {

TokenStore::TokenStore(SecureSecretStore& secrets, InstallationIdentityStore identity,
                       InstallationIdentityStore::Unprotect unprotect)
    : secrets_(secrets), identity_(std::move(identity)), unprotect_(std::move(unprotect)) {}

TokenStore::~TokenStore() = default;

QCoro::Task<std::optional<QString>> TokenStore::read() { co_return co_await secrets_.read("auth.token"); }

QCoro::Task<void> TokenStore::write(QString token) { co_await secrets_.write("auth.token", token); }

QCoro::Task<void> TokenStore::clear() { co_await secrets_.remove("auth.token"); }

QCoro::Task<void> TokenStore::runResolution(std::shared_ptr<QPromise<QString>> promise) {
  InstallationIdentityStore::IdReader secureReader = [this]() { return secrets_.read("auth.installationId"); };
  std::exception_ptr error;
  try {
    const QString id = co_await identity_.resolve(std::move(secureReader));
    promise->addResult(id);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    memo_.reset();  // a failure is forgotten before the callers see it
    promise->setException(error);
  }
  promise->finish();
}

QCoro::Task<QString> TokenStore::ensureInstallationId() {
  if (!memo_) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    memo_ = promise->future();
    running_.emplace(runResolution(promise));
  }
  // Every caller, the first included, is resumed from the event loop once the result is in.
  const QFuture<QString> future = *memo_;
  co_await future;
  co_return future.result();
}

QCoro::Task<QStringList> TokenStore::readPreviousInstallationIds() {
  const QString current = co_await ensureInstallationId();
  QStringList ids = InstallationIdentityStore::readNamespaceIds(unprotect_);
  ids.removeAll(current);
  co_return ids;
}

}  // namespace app
