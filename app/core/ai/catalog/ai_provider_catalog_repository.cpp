#include "app/core/ai/catalog/ai_provider_catalog_repository.h"

#include <QSet>

#include <stdexcept>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/foundation/storage/ai_settings_namespace_migration.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/expected.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

void ensureOpen(const common::Lifetime::Guard& repository) {
  if (!repository.alive()) throw StateError(QStringLiteral("the AI provider catalog was closed while it was read"));
}

}  // namespace

AiProviderCatalogRepository::AiProviderCatalogRepository(Prefs& prefs, SecureSecretStore& secrets,
                                                         std::shared_ptr<CloudSecretCache> cache,
                                                         AiSettingsNamespaceMigration* migration)
    : prefs_(prefs), secrets_(secrets), credentials_(secrets, std::move(cache)), migration_(migration) {}

QCoro::Task<ConfiguredAiCatalog> AiProviderCatalogRepository::load() {
  // The stores it awaits outlive it; after each of their awaits it may be gone.
  const common::Lifetime::Guard alive = lifetime_.guard();
  if (migration_) co_await migration_->ensure(prefs_, secrets_);
  ensureOpen(alive);
  const bool reloaded = co_await prefs_.reload();
  ensureOpen(alive);
  if (!reloaded) common::debugLog("ai-catalog", QStringLiteral("preferences not re-read; using this window's copy"));
  const std::optional<QString> stored = co_await prefs_.getString(providersKey());
  ensureOpen(alive);
  const std::optional<QString> active = co_await prefs_.getString(activeProviderKey());
  ensureOpen(alive);
  ConfiguredAiCatalog catalog;
  if (!stored || stored->trimmed().isEmpty()) co_return catalog;
  const auto parsed = common::parseJsonOrError(stored->toStdString());
  if (!parsed) throw std::runtime_error("settings.aiProviders is not JSON: " + parsed.error().message.toStdString());
  if (!parsed->is_array()) co_return catalog;
  QSet<QString> seen;
  for (const Json& entry : *parsed) {
    if (!entry.is_object()) continue;
    const QString id = catalogText(common::memberOf(entry, "id"));
    if (id.isEmpty()) continue;
    if (seen.contains(id)) {
      common::debugLog("ai-catalog", QStringLiteral("provider id listed twice; the later entry is ignored: ") + id);
      continue;
    }
    seen.insert(id);
    const std::optional<QString> key =
        co_await credentials_.read(id, QStringLiteral("apiKey"), CloudCredentialStore::Freshness::cached);
    ConfiguredAiProvider provider = configuredAiProviderFromJson(entry);
    const CloudProviderPreset& preset = CloudProviderCatalog::forId(provider.presetId);
    provider.hasKey = key && !key->isEmpty();
    provider.credentialReady =
        co_await credentials_.credentialReady(id, preset.credentialFields, CloudCredentialStore::Freshness::cached);
    catalog.providers.push_back(std::move(provider));
  }
  catalog.activeProviderId = active.value_or(QString());
  co_return catalog;
}

QCoro::Task<std::optional<QString>> AiProviderCatalogRepository::readApiKey(QString providerId) {
  return credentials_.readApiKey(std::move(providerId));
}

QCoro::Task<void> AiProviderCatalogRepository::storeProviders(Json providers, QString activeProviderId) {
  if (!providers.is_array()) throw ProviderListError(QStringLiteral("invalidProviderList"), QStringLiteral("服务商列表格式无效"));
  QSet<QString> seen;
  for (const Json& entry : providers) {
    const QString id = entry.is_object() ? catalogText(common::memberOf(entry, "id")) : QString();
    if (id.isEmpty())
      throw ProviderListError(QStringLiteral("invalidProviderList"), QStringLiteral("每个服务商都需要一个 ID"));
    if (seen.contains(id))
      throw ProviderListError(QStringLiteral("duplicateProviderId"), QStringLiteral("服务商 ID 重复：") + id);
    seen.insert(id);
  }
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await prefs_.setStringChecked(providersKey(), QString::fromStdString(common::writeJson(providers)));
  ensureOpen(alive);
  co_await prefs_.setStringChecked(activeProviderKey(), activeProviderId);
}

}  // namespace app
