#include "app/core/agent_tools/ai_agent_capability_preferences.h"

namespace app {

namespace {

common::Json parsedOrNull(const std::optional<QString>& stored) {
  if (!stored || stored->trimmed().isEmpty()) return nullptr;
  return common::parseJson(stored->toStdString()).value_or(nullptr);
}

}  // namespace

bool AiAgentCapabilityPreferences::defaultEnabled(AiAgentCapability capability) {
  switch (capability) {
    case AiAgentCapability::browser:
    case AiAgentCapability::windows:
    case AiAgentCapability::shell:
      return false;
    default:
      return true;
  }
}

QCoro::Task<bool> AiAgentCapabilityPreferences::isEnabled(AiAgentCapability capability) {
  const common::Json stored = parsedOrNull(co_await prefs_.getString(kKey));
  const std::string name = aiAgentCapabilityName(capability).toStdString();
  if (stored.is_object()) {
    const auto entry = stored.find(name);
    if (entry != stored.end() && entry->is_boolean()) co_return entry->get<bool>();
  }
  co_return defaultEnabled(capability);
}

QCoro::Task<void> AiAgentCapabilityPreferences::setEnabled(AiAgentCapability capability, bool enabled) {
  common::Json stored = parsedOrNull(co_await prefs_.getString(kKey));
  if (!stored.is_object()) stored = common::Json::object();
  stored[aiAgentCapabilityName(capability).toStdString()] = enabled;
  co_await prefs_.setString(kKey, QString::fromStdString(common::writeJson(stored)));
}

}  // namespace app
