#include "app/core/ai/settings/ai_settings_repository.h"

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/settings/ai_provider_codec.h"
#include "app/core/foundation/storage/ai_settings_namespace_migration.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/expected.h"

namespace app {

using common::Json;

LocalAiSettingsRepository::LocalAiSettingsRepository(Prefs& prefs, SecureSecretStore& secrets,
                                                     std::shared_ptr<CloudSecretCache> cache,
                                                     AiSettingsNamespaceMigration* migration)
    : prefs_(prefs), secrets_(secrets), migration_(migration), catalog_(prefs, secrets, std::move(cache)) {}

QCoro::Task<AiSettingsSnapshot> LocalAiSettingsRepository::load() {
  // The stores it awaits outlive it; after each of their awaits it may be gone.
  const common::Lifetime::Guard alive = lifetime_.guard();
  const auto ensureOpen = [&alive] {
    if (!alive.alive()) throw StateError(QStringLiteral("the AI settings were closed while they were read"));
  };
  if (migration_) co_await migration_->ensure(prefs_, secrets_);
  ensureOpen();
  const std::optional<QString> stored = co_await prefs_.getString(AiProviderCatalogRepository::providersKey());
  ensureOpen();
  const std::optional<QString> active = co_await prefs_.getString(AiProviderCatalogRepository::activeProviderKey());
  AiSettingsSnapshot snapshot;
  snapshot.activeProviderId = active.value_or(QString());
  if (!stored || stored->trimmed().isEmpty()) co_return snapshot;
  const auto parsed = common::parseJsonOrError(stored->toStdString());
  if (!parsed) throw AiProviderListDamaged("settings.aiProviders is not JSON: " + parsed.error().message.toStdString());
  if (!parsed->is_array()) throw AiProviderListDamaged("settings.aiProviders is not a list");
  for (const Json& entry : *parsed) {
    if (!entry.is_object()) continue;
    AiProvider provider;
    try {
      provider = aiProviderFromJson(entry);
    } catch (const AiProviderFormatError& e) {
      throw AiProviderListDamaged(e.what());
    }
    if (provider.id.isEmpty()) continue;
    snapshot.providers.push_back(std::move(provider));
  }
  for (AiProvider& provider : snapshot.providers) {
    const std::optional<QString> key = co_await credentials().readApiKey(provider.id);
    provider.hasKey = key && !key->isEmpty();
    provider.credentialReady =
        co_await credentials().credentialReady(provider.id, CloudProviderCatalog::forId(provider.presetId).credentialFields);
  }
  co_return snapshot;
}

QCoro::Task<void> LocalAiSettingsRepository::save(std::vector<AiProvider> providers, QString activeProviderId) {
  Json list = Json::array();
  for (const AiProvider& provider : providers) list.push_back(aiProviderToJson(provider));
  co_await catalog_.storeProviders(std::move(list), std::move(activeProviderId));
}

QCoro::Task<void> LocalAiSettingsRepository::writeApiKey(QString providerId, QString key) {
  co_await credentials().writeApiKey(std::move(providerId), std::move(key));
}

}  // namespace app
