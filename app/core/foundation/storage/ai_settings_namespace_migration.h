#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/storage/installation_identity_store.h"

namespace app {

class Prefs;
class SecureSecretStore;

// Copies the earlier product's AI provider preferences and stored API keys, taking only values
// missing here. Runs until one run gets through every step and writes its marker; concurrent
// callers in one engine share the run.
class AiSettingsNamespaceMigration {
 public:
  static QString markerName() { return QStringLiteral(".ai-settings-quorvel-migrated-v1"); }

  // `supportFolder`: the application-support folder that holds the marker; `configFolder`:
  // where the earlier product's "com.quorvel/quorvel_app" folder lives.
  AiSettingsNamespaceMigration(QString supportFolder, QString configFolder,
                               InstallationIdentityStore::Unprotect unprotect = {});

  QCoro::Task<void> ensure(Prefs& prefs, SecureSecretStore& secrets);

 private:
  QCoro::Task<void> run(Prefs& prefs, SecureSecretStore& secrets, std::shared_ptr<QPromise<void>> promise);
  QCoro::Task<void> migrate(Prefs& prefs, SecureSecretStore& secrets);

  QString support_;
  QString config_;
  InstallationIdentityStore::Unprotect unprotect_;
  std::optional<QFuture<void>> running_;
  std::optional<QCoro::Task<void>> task_;
};

}  // namespace app
