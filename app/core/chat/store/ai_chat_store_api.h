#pragma once

#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

// The conversation store as one chat window sees it (the main window's history keeps it).
class AiChatStoreApi {
 public:
  virtual ~AiChatStoreApi() = default;
  virtual QCoro::Task<std::vector<common::Json>> loadConversations() = 0;
  virtual QCoro::Task<void> saveConversation(common::Json conversation) = 0;
  virtual QCoro::Task<void> deleteConversation(QString id) = 0;
};

// The store of a tool-group window: each call is an enveloped message to the main window.
class AiChatStoreGateway final : public AiChatStoreApi {
 public:
  // Sends one enveloped call of this window to the main window and gives the reply's value (an
  // error reply throws).
  using Invoke = std::function<QCoro::Task<common::Json>(DesktopWindowKind kind, MessageName method, common::Json payload)>;

  explicit AiChatStoreGateway(Invoke invokeMain) : invokeMain_(std::move(invokeMain)) {}

  // A reply without a list under "conversations" gives none; an element that is not a map fails.
  QCoro::Task<std::vector<common::Json>> loadConversations() override;
  QCoro::Task<void> saveConversation(common::Json conversation) override;
  QCoro::Task<void> deleteConversation(QString id) override;

 private:
  Invoke invokeMain_;
};

}  // namespace app
