#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/chat/store/ai_chat_session.h"
#include "app/core/chat/store/ai_chat_state.h"

namespace app {

// The chat's preference keys.
namespace AiChatPreferenceKeys {
inline constexpr auto mode = "aiChat.mode";
inline constexpr auto provider = "aiChat.provider";
inline constexpr auto model = "aiChat.model";
inline constexpr auto thinking = "aiChat.thinking";
inline constexpr auto context = "aiChat.context";
inline constexpr auto permission = "aiChat.permission";
inline constexpr auto attachmentMode = "aiChat.attachmentMode";
inline constexpr auto activeConversation = "aiChat.activeConversation";
inline constexpr auto globalCapabilities = "aiChat.globalCapabilities";
}  // namespace AiChatPreferenceKeys

// What a window remembers between loads.
struct AiChatSelectionMemory {
  bool configurationLoaded = false;
  bool sessionRestored = false;
  std::optional<QString> lastActiveProviderId;
  std::optional<QString> lastActiveDefaultModelId;
  std::optional<QString> chosenProviderId;
  std::optional<QString> chosenModelId;
};

// The outcome of one load: the changes to the state and what to remember.
struct AiChatConfigurationChoice {
  AiChatState::Changes changes;
  AiChatSelectionMemory memory;
};

// The stored provider and model choose only on the first load; afterwards a window keeps its own
// choice until the catalog's active provider, or its default model, changes. Throws
// std::runtime_error when no conversation of the chosen mode exists.
AiChatConfigurationChoice chooseConfiguration(const ConfiguredAiCatalog& catalog, const AiChatStoredSelections& stored,
                                              AiChatSelectionMemory memory, const AiChatState& state, bool initial);

// Capabilities from stored JSON text or a decoded list: known names in order of first appearance.
std::vector<AiAgentCapability> capabilitiesFromJson(const std::optional<QString>& text);

}  // namespace app
