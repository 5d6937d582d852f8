#include "app/core/chat/session/ai_chat_configuration.h"

#include <algorithm>
#include <stdexcept>

#include "common/json.h"

namespace app {
namespace {

const ConfiguredAiProvider* findProvider(const std::vector<ConfiguredAiProvider>& providers, const QString& id) {
  const auto it = std::find_if(providers.begin(), providers.end(), [&](const ConfiguredAiProvider& p) { return p.id == id; });
  return it == providers.end() ? nullptr : &*it;
}

bool hasEnabledModel(const ConfiguredAiProvider* provider, const std::optional<QString>& id) {
  return provider && id && provider->modelById(*id);
}

std::optional<QString> nonEmpty(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

QString providerIdOf(const std::vector<ConfiguredAiProvider>& enabled, const ConfiguredAiProvider* fallback, const AiChatStoredSelections& stored,
                     const AiChatSelectionMemory& memory, const AiChatState& state, bool catalogChanged, bool initial) {
  const QString fallbackId = fallback ? fallback->id : QString();
  QString id;
  if (catalogChanged) {
    id = fallbackId;
  } else if (initial) {
    id = stored.provider && findProvider(enabled, *stored.provider) ? *stored.provider : fallbackId;
  } else {
    id = memory.chosenProviderId.value_or(state.providerId);
  }
  return findProvider(enabled, id) ? id : fallbackId;
}

QString modelIdOf(const ConfiguredAiProvider* provider, const AiChatStoredSelections& stored, const AiChatSelectionMemory& memory,
                  const AiChatState& state, bool followCatalog, bool initial) {
  const std::optional<QString> defaultId = provider ? nonEmpty(provider->defaultModelId) : std::nullopt;
  QString candidate;
  if (followCatalog) {
    candidate = defaultId.value_or(stored.model.value_or(QString()));
  } else if (initial) {
    candidate = hasEnabledModel(provider, stored.model) ? *stored.model : defaultId.value_or(stored.model.value_or(QString()));
  } else {
    candidate = memory.chosenModelId.value_or(state.modelId);
  }
  if (hasEnabledModel(provider, candidate)) return candidate;
  if (hasEnabledModel(provider, defaultId)) return *defaultId;
  if (provider) {
    const auto first = std::find_if(provider->models.begin(), provider->models.end(), [](const ConfiguredAiModel& m) { return m.enabled; });
    if (first != provider->models.end()) return first->id;
  }
  return {};
}

const ChatConversation* firstOfMode(const AiChatState& state, AiChatMode mode) {
  const auto it = std::find_if(state.conversations.begin(), state.conversations.end(),
                               [&](const ChatConversation& c) { return c.mode == mode; });
  return it == state.conversations.end() ? nullptr : &*it;
}

}  // namespace

AiChatConfigurationChoice chooseConfiguration(const ConfiguredAiCatalog& catalog, const AiChatStoredSelections& stored,
                                              AiChatSelectionMemory memory, const AiChatState& state, bool initial) {
  std::vector<ConfiguredAiProvider> enabled;
  std::copy_if(catalog.providers.begin(), catalog.providers.end(), std::back_inserter(enabled),
               [](const ConfiguredAiProvider& p) { return p.enabled; });
  const ConfiguredAiProvider* catalogActive = findProvider(enabled, catalog.activeProviderId);
  const ConfiguredAiProvider* fallback = catalogActive ? catalogActive : (enabled.empty() ? nullptr : &enabled.front());
  const std::optional<QString> activeDefault = catalogActive ? nonEmpty(catalogActive->defaultModelId) : std::nullopt;

  const bool catalogChanged = memory.configurationLoaded && memory.lastActiveProviderId != catalog.activeProviderId;
  const bool defaultChanged = memory.configurationLoaded && memory.lastActiveDefaultModelId != activeDefault;
  if (catalogChanged || defaultChanged) {
    memory.chosenProviderId.reset();
    memory.chosenModelId.reset();
  }

  const QString providerId = providerIdOf(enabled, fallback, stored, memory, state, catalogChanged, initial);
  const ConfiguredAiProvider* provider = findProvider(enabled, providerId);
  const QString modelId = modelIdOf(provider, stored, memory, state, catalogChanged || defaultChanged, initial);

  AiChatConfigurationChoice choice;
  AiChatState::Changes& changes = choice.changes;
  if (initial && !memory.sessionRestored) {
    const AiChatMode storedMode = chatEnumOr(stored.mode, AiChatMode::question);
    const ChatConversation* storedActive = stored.activeConversation ? state.conversationById(*stored.activeConversation) : nullptr;
    const ChatConversation* firstStored = firstOfMode(state, storedMode);
    const ChatConversation* active = nullptr;
    if (!stored.mode || !firstStored) {
      const AiChatMode mode = storedActive ? storedActive->mode : storedMode;
      active = storedActive ? storedActive : firstOfMode(state, mode);
      changes.mode = mode;
    } else {
      changes.mode = storedMode;
      active = storedActive && storedActive->mode == storedMode ? storedActive : firstStored;
    }
    if (!active) throw std::runtime_error("no conversation of the chosen mode");
    changes.activeConversationId = active->id;
  }
  changes.providers = enabled;
  changes.providerId = providerId;
  changes.modelId = modelId;
  changes.thinkingLevel = chatEnumOr(stored.thinking, ThinkingLevel::balanced);
  changes.contextMode = chatEnumOr(stored.context, ContextMode::automatic);
  changes.permissionMode = chatEnumOr(stored.permission, PermissionMode::smart);
  changes.attachmentMode = chatEnumOr(stored.attachmentMode, AiAttachmentSendMode::automatic);
  changes.loadingConfiguration = false;
  changes.clearComposerError = true;

  memory.lastActiveProviderId = catalog.activeProviderId;
  memory.lastActiveDefaultModelId = activeDefault;
  memory.configurationLoaded = true;
  choice.memory = std::move(memory);
  return choice;
}

std::vector<AiAgentCapability> capabilitiesFromJson(const std::optional<QString>& text) {
  std::vector<AiAgentCapability> capabilities;
  if (!text) return capabilities;
  const auto decoded = common::parseJson(text->toStdString());
  if (!decoded || !decoded->is_array()) return capabilities;
  for (const common::Json& element : *decoded) {
    if (!element.is_string()) continue;
    const auto capability = aiAgentCapabilityFromName(QString::fromStdString(element.get<std::string>()));
    if (capability && std::find(capabilities.begin(), capabilities.end(), *capability) == capabilities.end()) {
      capabilities.push_back(*capability);
    }
  }
  return capabilities;
}

}  // namespace app
