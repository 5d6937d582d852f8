#include "app/main/ai_chat_config_message.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/history/chat_config/chat_config_messages.h"

namespace app {

AiChatConfigMessage::AiChatConfigMessage(Prefs prefs, platform::SecureStorage& storage)
    : prefs_(std::move(prefs)), secrets_(storage), catalog_(prefs_, secrets_) {}

void AiChatConfigMessage::registerIn(MessageRegistry& registry) {
  AiProviderCatalogRepository* catalog = &catalog_;
  registry.add(kAiChatConfig, [catalog]() -> QCoro::Task<ConfiguredAiCatalog> {
    ConfiguredAiCatalog loaded = co_await catalog->load();
    co_return loaded;
  });
}

}  // namespace app
