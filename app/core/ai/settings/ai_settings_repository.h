#pragma once

#include <QString>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/settings/ai_provider.h"
#include "common/coded_failure.h"
#include "common/lifetime.h"

namespace app {

class AiSettingsNamespaceMigration;
class Prefs;
class SecureSecretStore;

struct AiSettingsSnapshot {
  std::vector<AiProvider> providers;
  QString activeProviderId;
};

// The stored provider list exists but cannot be read. It is left as it is: saving over it would
// lose the user's providers.
class AiProviderListDamaged : public common::CodedFailure {
 public:
  explicit AiProviderListDamaged(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AI_PROVIDER_LIST_DAMAGED"), text) {}
};

class AiSettingsRepository {
 public:
  virtual ~AiSettingsRepository() = default;
  // Throws AiProviderListDamaged for an unreadable list, or the stores' failures.
  virtual QCoro::Task<AiSettingsSnapshot> load() = 0;
  virtual QCoro::Task<void> save(std::vector<AiProvider> providers, QString activeProviderId) = 0;
  virtual QCoro::Task<void> writeApiKey(QString providerId, QString key) = 0;
};

// "settings.aiProviders" and "settings.aiActiveProvider" in the preference store, keys in the
// credential store; writes go through the catalog repository, the one writer of the list.
class LocalAiSettingsRepository : public AiSettingsRepository {
 public:
  LocalAiSettingsRepository(Prefs& prefs, SecureSecretStore& secrets, std::shared_ptr<CloudSecretCache> cache = nullptr,
                            AiSettingsNamespaceMigration* migration = nullptr);

  QCoro::Task<AiSettingsSnapshot> load() override;
  QCoro::Task<void> save(std::vector<AiProvider> providers, QString activeProviderId) override;
  QCoro::Task<void> writeApiKey(QString providerId, QString key) override;

  CloudCredentialStore& credentials() { return catalog_.credentials(); }

 private:
  Prefs& prefs_;
  SecureSecretStore& secrets_;
  AiSettingsNamespaceMigration* migration_;
  AiProviderCatalogRepository catalog_;
  common::Lifetime lifetime_;  // last: ends first
};

}  // namespace app
