#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/agent_tools/ai_agent_tool.h"
#include "app/core/storage/prefs.h"

namespace app {

// One on/off switch per capability under "aiAgent.capabilities" (a JSON object text). Every read
// goes to the store, so a switch changed in settings applies to the next call.
class AiAgentCapabilityPreferences {
 public:
  static constexpr auto kKey = "aiAgent.capabilities";

  explicit AiAgentCapabilityPreferences(Prefs prefs) : prefs_(std::move(prefs)) {}

  static bool defaultEnabled(AiAgentCapability capability);

  // Unreadable stored text reads as the defaults; errors of the store itself propagate.
  QCoro::Task<bool> isEnabled(AiAgentCapability capability);
  // Keeps the other entries of a valid stored object; an unreadable one is replaced.
  QCoro::Task<void> setEnabled(AiAgentCapability capability, bool enabled);

 private:
  Prefs prefs_;
};

}  // namespace app
