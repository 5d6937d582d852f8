#include "app/core/history/ai_chat_messages.h"

#include "app/core/history/history_message_names.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

void reserveAiChatMessages(MessageRegistry& registry) {
  for (MessageName name : {kAiChatLoadRequested, kAiChatSaveRequested, kAiChatDeleteRequested})
    registry.reserve(name, MessageRegistry::failWith("AI_CHAT_STORE_UNAVAILABLE"));
  registry.reserve(kAiChatConfigRequested, MessageRegistry::failWith("AI_CHAT_CONFIG_UNAVAILABLE"));
}

AiChatConversations aiChatConversationsOf(HistoryService& service) {
  HistoryService* history = &service;
  return {.load = [history] { return history->aiChatLoad(); },
          .save = [history](Json conversation) -> QCoro::Task<void> { co_await history->aiChatSave(conversation); },
          .remove = [history](QString id) -> QCoro::Task<void> { co_await history->aiChatDelete(id); }};
}

void registerAiChatMessages(MessageRegistry& registry, AiChatConversations conversations) {
  registry.add(kAiChatLoadRequested, [load = conversations.load](MessageContext) -> QCoro::Task<Json> {
    const std::vector<Json> stored = co_await load();
    Json list = Json::array();
    for (const Json& conversation : stored) list.push_back(conversation);
    co_return Json{{"conversations", std::move(list)}};
  });
  registry.add(kAiChatSaveRequested, [save = conversations.save](MessageContext call) -> QCoro::Task<Json> {
    co_await save(std::move(call.payload));
    co_return Json{{"saved", true}};
  });
  registry.add(
      kAiChatDeleteRequested,
      [remove = conversations.remove](MessageContext call) -> QCoro::Task<Json> {
        const QString id = QString::fromStdString(common::readString(call.payload, "id"));
        co_await remove(id);
        co_return Json{{"deleted", true}};
      },
      [](const MessageContext& call) {
        if (!call.payload.contains("id")) throw ChannelError(QStringLiteral("AI_CHAT_BAD_ARGS"), QString());
      });
}

}  // namespace app
