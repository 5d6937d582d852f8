#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_store_api.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The store of a tool-group window: each call is an enveloped "aiChat.*" message to the main
// window, its conversation written and read as the chat store's conversation maps.
class AiChatStoreGateway final : public AiChatStoreApi {
 public:
  // Sends one enveloped call of this window to the main window and gives the reply's value (an
  // error reply throws).
  using Invoke = std::function<QCoro::Task<common::Json>(DesktopWindowKind kind, MessageName method, common::Json payload)>;
  explicit AiChatStoreGateway(Invoke invokeMain, const common::Clock& clock = common::systemClock())
      : invokeMain_(std::move(invokeMain)), clock_(clock) {}

  // A reply without a list under "conversations" gives none; an element that is not a map fails.
  // A missing or unparsable date reads as the time of reading.
  QCoro::Task<AiChatStoredConversations> loadConversations() override;
  QCoro::Task<void> saveConversation(ChatConversation conversation) override;
  QCoro::Task<void> deleteConversation(QString id) override;

 private:
  Invoke invokeMain_;
  const common::Clock& clock_;
};

}  // namespace app
