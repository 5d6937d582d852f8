#include "app/core/agent/tools/ai_agent_capability_preferences.h"

namespace app {

namespace {

common::Json parsedOrNull(const std::optional<QString>& stored) {
  if (!stored || stored->trimmed().isEmpty()) return nullptr;
  return common::parseJson(stored->toStdString()).value_or(nullptr);
}

// The stored object, an empty one when nothing is stored; throws for text that is no object.
common::Json storedObject(const std::optional<QString>& stored) {
  if (!stored || stored->trimmed().isEmpty()) return common::Json::object();
  std::optional<common::Json> parsed = common::parseJson(stored->toStdString());
  if (!parsed || !parsed->is_object())
    throw AiAgentCapabilitiesUnreadable(std::string(AiAgentCapabilityPreferences::kKey) + " is not a JSON object");
  return std::move(*parsed);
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
  // The settings page may run in another engine: its writes show only after a reload.
  co_await prefs_.reload();
  const common::Json stored = parsedOrNull(co_await prefs_.getString(kKey));
  const std::string name = aiAgentCapabilityName(capability).toStdString();
  if (stored.is_object()) {
    const auto entry = stored.find(name);
    if (entry != stored.end() && entry->is_boolean()) co_return entry->get<bool>();
  }
  co_return defaultEnabled(capability);
}

QCoro::Task<std::map<AiAgentCapability, bool>> AiAgentCapabilityPreferences::readAll() {
  const common::Json stored = storedObject(co_await prefs_.getString(kKey));
  std::map<AiAgentCapability, bool> out;
  for (AiAgentCapability capability : kAiAgentCapabilities) {
    const auto entry = stored.find(aiAgentCapabilityName(capability).toStdString());
    out[capability] = entry != stored.end() && entry->is_boolean() ? entry->get<bool>() : defaultEnabled(capability);
  }
  co_return out;
}

QCoro::Task<void> AiAgentCapabilityPreferences::setEnabled(AiAgentCapability capability, bool enabled) {
  common::Json stored = parsedOrNull(co_await prefs_.getString(kKey));
  if (!stored.is_object()) stored = common::Json::object();
  stored[aiAgentCapabilityName(capability).toStdString()] = enabled;
  co_await prefs_.setStringChecked(kKey, QString::fromStdString(common::writeJson(stored)));
}

}  // namespace app
