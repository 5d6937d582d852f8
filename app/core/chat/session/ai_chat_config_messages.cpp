#include "app/core/chat/session/ai_chat_config_messages.h"

#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/history/history_message_names.h"

namespace app {

QCoro::Task<ConfiguredAiCatalog> AiChatConfigGateway::load() {
  auto asking = invokeMain_(DesktopWindowKind::aiChat, kAiChatConfigRequested, common::Json::object());
  const common::Json reply = co_await asking;
  ConfiguredAiCatalog catalog = reply.is_object() ? configuredAiCatalogFromJson(reply) : ConfiguredAiCatalog{};
  co_return catalog;
}

QCoro::Task<std::optional<QString>> AiChatConfigGateway::readApiKey(QString providerId) {
  auto reading = keys_.readApiKey(std::move(providerId));
  std::optional<QString> key = co_await reading;
  co_return key;
}

}  // namespace app
