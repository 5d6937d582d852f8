#include "app/features/settings/ai/ai_settings_root.h"

#include "app/core/ai_catalog/cloud_credential_store.h"
#include "app/core/ai_catalog/cloud_model_catalog.h"
#include "app/core/ai_settings/ai_agent_capabilities_controller.h"
#include "app/core/ai_settings/ai_settings_controller.h"
#include "app/core/ai_settings/ai_settings_repository.h"
#include "app/core/storage/prefs.h"
#include "app/core/storage/secure_secret_store.h"
#include "app/features/settings/ai/ai_agent_capabilities_page.h"
#include "app/features/settings/ai/ai_settings_page.h"

namespace app {

struct AiSettingsRoot::Parts {
  Parts(Prefs& prefs, platform::SecureStorage& storage)
      : secrets(storage),
        repository(prefs, secrets),
        credentials(secrets),
        discovery(prefs),
        controller([this]() -> AiSettingsRepository& { return repository; }),
        capabilities(AiAgentCapabilityPreferences(prefs)) {}

  SecureSecretStore secrets;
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
