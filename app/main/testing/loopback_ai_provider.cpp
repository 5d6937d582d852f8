#include "app/main/testing/loopback_ai_provider.h"

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/main/testing/app_program_fixture.h"
#include "common/json.h"
#include "common/wait_for_task.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {

ConfiguredAiProvider loopbackAiProvider(const QString& baseUrl, const QString& id, bool toolCalling) {
  ConfiguredAiModel model;
  model.id = QStringLiteral("tiny");
  model.name = model.id;
  model.contextWindow = 1000000;
  model.maxOutputTokens = 64;
  model.storedApplicationCapabilities = CloudCapabilities{CloudCapability::aiChat};
  AiModelCapabilities capabilities{AiModelCapability::textInput, AiModelCapability::imageInput};
  if (toolCalling) capabilities.insert(AiModelCapability::toolCalling);
  model.storedAiCapabilities = capabilities;
  ConfiguredAiProvider provider;
  provider.id = id;
  provider.name = id;
  provider.baseUrl = baseUrl;
  provider.defaultModelId = model.id;
  provider.models = {model};
  provider.timeoutSeconds = 200;
  return provider;
}

void useAiProvider(StagedProgram& program, const ConfiguredAiProvider& provider) {
  const common::Json providers = common::Json::array({configuredAiProviderToJson(provider)});
  program.setPreference(AiProviderCatalogRepository::providersKey(), QString::fromStdString(providers.dump()));
  program.setPreference(AiProviderCatalogRepository::activeProviderKey(), provider.id);
  platform::SecureStorage storage;
  SecureSecretStore secrets(storage);
  CloudCredentialStore credentials(secrets);
  common::waitForTask(credentials.writeApiKey(provider.id, QStringLiteral("sk-loopback")));
}

}  // namespace app
