#pragma once

#include <map>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/coded_failure.h"

namespace app {

// The twelve capabilities in index order.
inline constexpr AiAgentCapability kAiAgentCapabilities[] = {
    AiAgentCapability::files,      AiAgentCapability::screenshot, AiAgentCapability::ocr,     AiAgentCapability::translation,
    AiAgentCapability::annotation, AiAgentCapability::color,      AiAgentCapability::history, AiAgentCapability::batch,
    AiAgentCapability::documents,  AiAgentCapability::browser,    AiAgentCapability::windows, AiAgentCapability::shell};

// The stored switches exist but are not a JSON object: they are kept as they are.
class AiAgentCapabilitiesUnreadable : public common::CodedFailure {
 public:
  explicit AiAgentCapabilitiesUnreadable(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AGENT_CAPABILITIES_UNREADABLE"), text) {}
};

// One on/off switch per capability under "aiAgent.capabilities" (a JSON object text). Every
// isEnabled re-reads the preference file, so a switch changed in settings (in any engine) applies
// to the next call.
class AiAgentCapabilityPreferences {
 public:
  static constexpr auto kKey = "aiAgent.capabilities";

  explicit AiAgentCapabilityPreferences(Prefs prefs) : prefs_(std::move(prefs)) {}

  static bool defaultEnabled(AiAgentCapability capability);

  // Unreadable stored text reads as the defaults; errors of the store itself propagate.
  QCoro::Task<bool> isEnabled(AiAgentCapability capability);
  // Every switch, stored or default; throws AiAgentCapabilitiesUnreadable for unreadable text.
  QCoro::Task<std::map<AiAgentCapability, bool>> readAll();
  // Keeps the other entries of a valid stored object; an unreadable one is replaced (the settings
  // page reads first with readAll and then writes nothing). A write that does not reach the file throws.
  QCoro::Task<void> setEnabled(AiAgentCapability capability, bool enabled);

 private:
  Prefs prefs_;
};

}  // namespace app
