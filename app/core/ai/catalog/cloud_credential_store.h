#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "app/core/ai/catalog/cloud_secret_cache.h"
#include "app/core/ai/gateway/ai_api_key_source.h"
#include "common/lifetime.h"

namespace app {

class SecureSecretStore;

// The secrets of the configured providers in the engine's secure store, and the only code that
// builds their names. Values are stored trimmed; an empty value deletes. The gateway reads its
// keys here. A call still open when this store goes ends with StateError: every step after an
// await of the secure store checks that this store is still there.
class CloudCredentialStore : public ai::AiApiKeySource {
 public:
  // Whether a read may be answered from the engine's cache.
  enum class Freshness { cached, fresh };

  // `cache` (may be null) is shared by the engine's stores, so writes here invalidate reads there.
  explicit CloudCredentialStore(SecureSecretStore& secrets, std::shared_ptr<CloudSecretCache> cache = nullptr)
      : secrets_(secrets), cache_(std::move(cache)) {}

  // "settings.ai.secret." + encoded provider + "." + encoded field. The encoding keeps ASCII
  // letters, digits and "-", and writes every other UTF-16 unit as "_" and four hex digits, so
  // two different ids never share a name.
  static QString secretKeyFor(const QString& providerId, const QString& fieldId);
  static QString legacyApiKeyKeyFor(const QString& providerId);

  QCoro::Task<std::optional<QString>> read(QString providerId, QString fieldId, Freshness freshness = Freshness::fresh);
  // For a send: always from the secure store.
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override;
  QCoro::Task<std::map<QString, QString>> readFields(QString providerId, std::vector<CloudCredentialField> fields,
                                                     Freshness freshness = Freshness::fresh);
  QCoro::Task<bool> credentialReady(QString providerId, std::vector<CloudCredentialField> fields,
                                    Freshness freshness = Freshness::fresh);
  QCoro::Task<void> write(QString providerId, QString fieldId, QString value);
  QCoro::Task<void> writeApiKey(QString providerId, QString key);
  QCoro::Task<void> remove(QString providerId, QString fieldId);

 private:
  QCoro::Task<std::optional<QString>> secureRead(QString name, Freshness freshness);
  QCoro::Task<void> secureWrite(QString name, QString value);
  QCoro::Task<void> secureRemove(QString name);

  SecureSecretStore& secrets_;
  std::shared_ptr<CloudSecretCache> cache_;
  common::Lifetime lifetime_;  // last: ends first
};

}  // namespace app
