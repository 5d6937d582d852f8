#include "app/core/chat/store/ai_chat_session_codec.h"

#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

std::string name(const auto value) { return chatEnumName(value).toStdString(); }

template <typename Enum>
std::optional<Enum> enumNamed(const std::optional<QString>& name) {
  return name ? chatEnumFromName<Enum>(*name) : std::nullopt;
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

AiChatSession sessionFromJson(const Json& session, const common::Clock& clock) {
  AiChatSession read;
  if (!session.is_object()) return read;
  if (const Json* list = common::readOptionalArray(session, "conversations")) read.conversations = conversationsFromJson(*list, clock);
  read.draftAttachments = attachmentsFromJson(common::readOptionalArray(session, "draftAttachments"));
  read.activeConversationId = common::textOf(session, "activeConversationId");
  read.mode = enumNamed<AiChatMode>(common::textOf(session, "mode"));
  read.draft = common::textOf(session, "draft");
  read.providerId = common::textOf(session, "providerId");
  read.modelId = common::textOf(session, "modelId");
  read.thinkingLevel = enumNamed<ThinkingLevel>(common::textOf(session, "thinkingLevel"));
  read.contextMode = enumNamed<ContextMode>(common::textOf(session, "contextMode"));
  read.permissionMode = enumNamed<PermissionMode>(common::textOf(session, "permissionMode"));
  read.attachmentMode = enumNamed<AiAttachmentSendMode>(common::textOf(session, "attachmentMode"));
  if (const auto it = session.find("globalCapabilities"); it != session.end()) read.globalCapabilities = capabilitiesFromJson(*it);
  return read;
}

std::vector<AiAgentCapability> capabilitiesFromJson(const Json& value) {
  std::vector<AiAgentCapability> capabilities;
  if (value.is_string()) {
    const auto decoded = common::parseJson(value.get<std::string>());
    return decoded && !decoded->is_string() ? capabilitiesFromJson(*decoded) : capabilities;
  }
  if (!value.is_array()) return capabilities;
  for (const Json& element : value) {
    if (!element.is_string()) continue;
    const auto capability = aiAgentCapabilityFromName(QString::fromStdString(element.get<std::string>()));
    if (capability && std::find(capabilities.begin(), capabilities.end(), *capability) == capabilities.end()) {
      capabilities.push_back(*capability);
    }
  }
  return capabilities;
}

Json capabilitiesToJson(const std::vector<AiAgentCapability>& capabilities) {
  Json list = Json::array();
  for (AiAgentCapability capability : capabilities) list.push_back(aiAgentCapabilityName(capability).toStdString());
  return list;
}

}  // namespace app
