#include "app/main/ai_chat_config_message.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/history/history_message_names.h"

namespace app {

AiChatConfigMessage::AiChatConfigMessage(Prefs prefs, platform::SecureStorage& storage)
    : prefs_(std::move(prefs)), secrets_(storage), catalog_(prefs_, secrets_) {}

void AiChatConfigMessage::registerIn(MessageRegistry& registry) {
  AiProviderCatalogRepository* catalog = &catalog_;
  registry.add(kAiChatConfigRequested, [catalog](MessageContext) -> QCoro::Task<common::Json> {
    const ConfiguredAiCatalog loaded = co_await catalog->load();
    co_return configuredAiCatalogToJson(loaded);
  });
}

}  // namespace app
