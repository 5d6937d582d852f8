#include "app/core/history/chat_config/chat_config_messages.h"

#include "app/core/ai/catalog/configured_ai_catalog_codec.h"

namespace app {

ConfiguredAiCatalog decodeAiChatConfigReply(const common::Json& reply) {
  return reply.is_object() ? configuredAiCatalogFromJson(reply) : ConfiguredAiCatalog{};
}

common::Json encodeAiChatConfigReply(const ConfiguredAiCatalog& catalog) { return configuredAiCatalogToJson(catalog); }

}  // namespace app
