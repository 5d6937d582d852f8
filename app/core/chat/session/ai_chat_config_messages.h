#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

// The chat window's catalog: asks the main window with "aiChat.configRequested" (the reply never
// holds keys) and reads a provider's key from this window's own secure store, so keys never
// cross windows.
class AiChatConfigGateway : public AiProviderCatalogSource {
 public:
  // Sends one enveloped call to the main window and gives its reply; an error reply throws.
  using Invoke = std::function<QCoro::Task<common::Json>(DesktopWindowKind kind, MessageName method, common::Json payload)>;

  AiChatConfigGateway(Invoke invokeMain, ai::AiApiKeySource& keys) : invokeMain_(std::move(invokeMain)), keys_(keys) {}

  // A reply that is not a map is the empty catalog; an error reply ("AI_CHAT_CONFIG_UNAVAILABLE")
  // passes on.
  QCoro::Task<ConfiguredAiCatalog> load() override;
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override;

 private:
  Invoke invokeMain_;
  ai::AiApiKeySource& keys_;
};

}  // namespace app
