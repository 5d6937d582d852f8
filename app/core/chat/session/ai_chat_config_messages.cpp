#include "app/core/chat/session/ai_chat_config_messages.h"

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/history/chat_config/chat_config_messages.h"

namespace app {

QCoro::Task<ConfiguredAiCatalog> AiChatConfigGateway::load() {
  QCoro::Task<ConfiguredAiCatalog> asking = MessageLine(invokeMain_, DesktopWindowKind::aiChat).send(kAiChatConfig, NoPayload());
  ConfiguredAiCatalog catalog = co_await std::move(asking);
  co_return catalog;
}

QCoro::Task<std::optional<QString>> AiChatConfigGateway::readApiKey(QString providerId) {
  auto reading = keys_.readApiKey(std::move(providerId));
  std::optional<QString> key = co_await reading;
  co_return key;
}

}  // namespace app
