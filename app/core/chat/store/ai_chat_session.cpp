#include "app/core/chat/store/ai_chat_session.h"

#include <algorithm>

#include "app/core/chat/store/ai_chat_capabilities.h"
#include "app/core/chat/store/chat_json.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

std::string name(const auto value) { return chatEnumName(value).toStdString(); }

std::vector<ToolInput> inputsFrom(const Json* list) {
  std::vector<ToolInput> inputs;
  if (!list) return inputs;
  for (const Json& element : *list) {
    try {
      if (auto input = toolInputFromJson(element)) inputs.push_back(std::move(*input));
    } catch (const common::JsonTypeError&) {
      // An unreadable attachment is dropped.
    }
  }
  return inputs;
}

const ConfiguredAiModel* firstEnabledModel(const ConfiguredAiProvider& provider) {
  const auto it = std::find_if(provider.models.begin(), provider.models.end(), [](const ConfiguredAiModel& m) { return m.enabled; });
  return it == provider.models.end() ? nullptr : &*it;
}

}  // namespace

Json exportSession(const AiChatState& state) {
  Json attachments = Json::array();
  for (const ToolInput& input : state.draftAttachments) attachments.push_back(toJson(input));
  Json session = Json::object();
  session["conversations"] = conversationsToJson(state.conversations);
  session["activeConversationId"] = state.activeConversationId.toStdString();
  session["mode"] = name(state.mode);
  session["draft"] = state.draft.toStdString();
  session["draftAttachments"] = std::move(attachments);
  session["providerId"] = state.providerId.toStdString();
  session["modelId"] = state.modelId.toStdString();
  session["thinkingLevel"] = name(state.thinkingLevel);
  session["contextMode"] = name(state.contextMode);
  session["permissionMode"] = name(state.permissionMode);
  session["attachmentMode"] = name(state.attachmentMode);
  session["globalCapabilities"] = capabilitiesToJson(state.globalCapabilities);
  return session;
}

std::optional<AiChatState> restoreSessionState(const AiChatState& current, const Json& session, const common::Clock& clock) {
  if (!session.is_object()) return std::nullopt;
  const Json* list = common::readOptionalArray(session, "conversations");
  std::vector<ChatConversation> conversations = list ? conversationsFromJson(*list, clock) : std::vector<ChatConversation>{};
  const std::vector<ToolInput> attachments = inputsFrom(common::readOptionalArray(session, "draftAttachments"));
  if (conversations.empty()) return std::nullopt;

  QString activeId = conversations.front().id;
  if (const auto named = common::textOf(session, "activeConversationId");
      named && std::any_of(conversations.begin(), conversations.end(), [&](const ChatConversation& c) { return c.id == *named; })) {
    activeId = *named;
  }
  std::vector<AiAgentCapability> capabilities;
  if (const auto it = session.find("globalCapabilities"); it != session.end()) capabilities = capabilitiesFromJson(*it);
  if (capabilities.empty()) capabilities = current.globalCapabilities;

  return current.copyWith({.conversations = std::move(conversations),
                           .activeConversationId = activeId,
                           .mode = chatEnumOr(common::textOf(session, "mode"), current.mode),
                           .draft = common::textOf(session, "draft").value_or(QString()),
                           .draftAttachments = attachments,
                           .providerId = common::textOf(session, "providerId").value_or(current.providerId),
                           .modelId = common::textOf(session, "modelId").value_or(current.modelId),
                           .thinkingLevel = chatEnumOr(common::textOf(session, "thinkingLevel"), current.thinkingLevel),
                           .contextMode = chatEnumOr(common::textOf(session, "contextMode"), current.contextMode),
                           .permissionMode = chatEnumOr(common::textOf(session, "permissionMode"), current.permissionMode),
                           .attachmentMode = chatEnumOr(common::textOf(session, "attachmentMode"), current.attachmentMode),
                           .globalCapabilities = std::move(capabilities),
                           .sending = false,
                           .elapsedSeconds = 0,
                           .taskRunStatus = AiTaskRunStatus::idle,
                           .clearComposerError = true});
}

AiChatState applyStoredSelections(const AiChatState& state, const AiChatStoredSelections& stored) {
  AiChatMode mode = state.mode;
  QString activeId = state.activeConversationId;
  const ChatConversation* storedActive = stored.activeConversation ? state.conversationById(*stored.activeConversation) : nullptr;
  if (stored.mode) {
    const AiChatMode wanted = chatEnumOr(stored.mode, state.mode);
    const auto first = std::find_if(state.conversations.begin(), state.conversations.end(),
                                    [&](const ChatConversation& c) { return c.mode == wanted; });
    if (first != state.conversations.end()) {
      mode = wanted;
      activeId = storedActive && storedActive->mode == wanted ? storedActive->id : first->id;
    }
  } else if (storedActive) {
    activeId = storedActive->id;
    mode = storedActive->mode;
  }

  QString providerId = state.providerId;
  QString modelId = state.modelId;
  const ConfiguredAiProvider* provider = state.activeProvider();
  if (stored.provider) {
    const auto it = std::find_if(state.providers.begin(), state.providers.end(), [&](const ConfiguredAiProvider& p) {
      return p.enabled && p.id == *stored.provider;
    });
    provider = it == state.providers.end() ? nullptr : &*it;
  }
  if (provider) {
    providerId = provider->id;
    const ConfiguredAiModel* model = stored.model ? provider->modelById(*stored.model) : nullptr;
    if (!model) model = provider->modelById(provider->defaultModelId);
    if (!model) model = firstEnabledModel(*provider);
    if (model) modelId = model->id;
  }

  return state.copyWith({.activeConversationId = activeId,
                         .mode = mode,
                         .providerId = providerId,
                         .modelId = modelId,
                         .thinkingLevel = chatEnumOr(stored.thinking, state.thinkingLevel),
                         .contextMode = chatEnumOr(stored.context, state.contextMode),
                         .permissionMode = chatEnumOr(stored.permission, state.permissionMode),
                         .attachmentMode = chatEnumOr(stored.attachmentMode, state.attachmentMode),
                         .clearComposerError = true});
}

}  // namespace app
