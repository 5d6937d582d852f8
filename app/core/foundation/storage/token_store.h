#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/storage/installation_identity_store.h"

namespace app {

class SecureSecretStore;

// The sign-in token and the installation id, resolved once per engine: concurrent callers share
// one resolution, and a failed one is forgotten so the next call tries again.
class TokenStore {
 public:
  TokenStore(SecureSecretStore& secrets, InstallationIdentityStore identity,
             InstallationIdentityStore::Unprotect unprotect = {});
  ~TokenStore();

  QCoro::Task<std::optional<QString>> read();
  QCoro::Task<void> write(QString token);
  QCoro::Task<void> clear();

  QCoro::Task<QString> ensureInstallationId();
  // Ids of earlier builds' namespaces without the current one.
  QCoro::Task<QStringList> readPreviousInstallationIds();

 private:
  QCoro::Task<void> runResolution(std::shared_ptr<QPromise<QString>> promise);

  SecureSecretStore& secrets_;
  InstallationIdentityStore identity_;
  InstallationIdentityStore::Unprotect unprotect_;
  std::optional<QFuture<QString>> memo_;
  std::optional<QCoro::Task<void>> running_;
};

}  // namespace app
