#pragma once

#include <memory>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"

namespace app {

class MessageRegistry;

// The main window's answer to "aiChat.configRequested": the providers of its preferences with key
// presence only; the chat window reads the keys from its own secure store.
class AiChatConfigMessage {
 public:
  AiChatConfigMessage(Prefs prefs, platform::SecureStorage& storage);
  // The registry's handlers borrow this object: it must outlive their calls.
  void registerIn(MessageRegistry& registry);

 private:
  Prefs prefs_;
  SecureSecretStore secrets_;
  AiProviderCatalogRepository catalog_;
};

}  // namespace app
