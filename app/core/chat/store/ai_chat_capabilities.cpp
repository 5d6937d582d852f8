#include "app/core/chat/store/ai_chat_capabilities.h"

#include <algorithm>

namespace app {

using common::Json;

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
