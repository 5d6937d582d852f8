#pragma once
// "aiChat.configRequested": the main window's provider catalog for the other windows, declared once
// with its codec. A room of its own: the catalog's codec brings the AI gateway and the network
// library, which the history's library and its command-line tool do without.

#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/foundation/messaging/message.h"
#include "app/core/history/history_message_names.h"
#include "common/json.h"

namespace app {

// A reply that is not a map reads as the empty catalog.
ConfiguredAiCatalog decodeAiChatConfigReply(const common::Json& reply);
common::Json encodeAiChatConfigReply(const ConfiguredAiCatalog& catalog);

// The providers with key presence only: each window reads the keys from its own secure store.
inline constexpr Message<NoPayload, ConfiguredAiCatalog> kAiChatConfig{
    kAiChatConfigRequested, kNoPayload, {&decodeAiChatConfigReply, &encodeAiChatConfigReply}};

}  // namespace app
