#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ai/gateway/ai_api_key_source.h"
#include "common/coded_failure.h"
#include "common/json.h"
#include "common/lifetime.h"

namespace app {

class AiSettingsNamespaceMigration;
class Prefs;
class SecureSecretStore;

// How a window obtains the configured catalog and a provider's key; the gateway reads keys
// through it (`readApiKey`, from the secure store of the calling engine).
class AiProviderCatalogSource : public ai::AiApiKeySource {
 public:
  // The current catalog, read afresh on every call.
  virtual QCoro::Task<ConfiguredAiCatalog> load() = 0;
};

// The catalog from this engine's preferences and secure store. Every load re-reads the
// preference file (another engine's settings writes show at once) and answers key presence from
// the engine's secret cache, which writes through a credential store invalidate.
class AiProviderCatalogRepository : public AiProviderCatalogSource {
 public:
  static QString providersKey() { return QStringLiteral("settings.aiProviders"); }
  static QString activeProviderKey() { return QStringLiteral("settings.aiActiveProvider"); }

  // `migration` (may be null) is awaited at the start of every load.
  AiProviderCatalogRepository(Prefs& prefs, SecureSecretStore& secrets, std::shared_ptr<CloudSecretCache> cache = nullptr,
                              AiSettingsNamespaceMigration* migration = nullptr);

  // Fails with the JSON decoder's error when the stored list is not JSON, or with the stores'
  // failures. Of entries sharing an id only the first is taken: their secrets are one.
  QCoro::Task<ConfiguredAiCatalog> load() override;
  // Through the credential store, the one owner of secret names.
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override;

  // The settings pages' write of the provider list: throws ProviderListError ("invalidProviderList",
  // "duplicateProviderId") for a list that is not an array of objects with distinct non-blank
  // ids, and writes nothing then.
  QCoro::Task<void> storeProviders(common::Json providers, QString activeProviderId);

  CloudCredentialStore& credentials() { return credentials_; }

 private:
  Prefs& prefs_;
  SecureSecretStore& secrets_;
  CloudCredentialStore credentials_;
  AiSettingsNamespaceMigration* migration_;
  common::Lifetime lifetime_;  // last: ends first
};

// A refused provider list.
class ProviderListError : public common::CodedFailure {
 public:
  ProviderListError(QString code, const QString& message)
      : CodedFailure(message.toStdString(), std::move(code), message, nullptr) {}
};

}  // namespace app
