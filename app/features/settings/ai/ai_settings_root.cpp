#include "app/features/settings/ai/ai_settings_root.h"

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_secret_cache.h"
#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "app/core/foundation/storage/ai_settings_namespace_migration.h"
#include "app/core/foundation/storage/installation_identity_store.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/settings/ai/ai_agent_capabilities_page.h"
#include "app/features/settings/ai/ai_settings_page.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

struct AiSettingsRoot::Parts {
  Parts(Prefs& prefs, platform::SecureStorage& storage)
      : secrets(storage),
        migration(platform::PathProvider().applicationSupportDirectory(), InstallationIdentityStore::configFolder()),
        repository(prefs, secrets, secretCache, &migration),
        credentials(secrets, secretCache),
        discovery(prefs),
        controller([this]() -> AiSettingsRepository& { return repository; }),
        capabilities(AiAgentCapabilityPreferences(prefs)) {}

  SecureSecretStore secrets;
  // One cache of secure-store reads for every reader here: a write through any of them clears what
  // the others would otherwise keep showing.
  std::shared_ptr<CloudSecretCache> secretCache = std::make_shared<CloudSecretCache>();
  // The earlier product's providers and keys, taken over before the first catalog load.
  AiSettingsNamespaceMigration migration;
  LocalAiSettingsRepository repository;
  CloudCredentialStore credentials;
  CloudModelCatalogHttpDiscovery discovery;
  AiSettingsController controller;
  AiAgentCapabilitiesController capabilities;
  std::shared_ptr<QSet<QString>> acknowledgements = std::make_shared<QSet<QString>>();
};

AiSettingsRoot::AiSettingsRoot(Prefs& prefs, platform::SecureStorage& storage)
    : parts_(std::make_unique<Parts>(prefs, storage)) {}

AiSettingsRoot::~AiSettingsRoot() = default;

QWidget* AiSettingsRoot::aiPage() {
  AiSettingsServices services;
  services.controller = &parts_->controller;
  services.credentials = &parts_->credentials;
  services.discovery = &parts_->discovery;
  services.acknowledgements = parts_->acknowledgements;
  return new AiSettingsPage(std::move(services));
}

QWidget* AiSettingsRoot::capabilitiesPage() { return new AiAgentCapabilitiesPage(parts_->capabilities); }

}  // namespace app
