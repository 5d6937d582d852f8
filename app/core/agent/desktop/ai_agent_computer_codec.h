#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/desktop/ai_agent_computer_types.h"
#include "common/json.h"

namespace app {

// The desktop's answers as the windows tools give them to the model: {"ok", "code", "error", ...}
// maps (a launch has no "code" and "error" when it starts), a listing as the list of its entries.
common::Json encodeComputerOutcome(const std::vector<AiAgentDesktopWindow>& windows);
common::Json encodeComputerOutcome(const AiAgentLaunchOutcome& outcome);
common::Json encodeComputerOutcome(const AiAgentFocusOutcome& outcome);
common::Json encodeComputerOutcome(const AiAgentClickOutcome& outcome);
common::Json encodeComputerOutcome(const AiAgentDragOutcome& outcome);
common::Json encodeComputerOutcome(const AiAgentTypeOutcome& outcome);
common::Json encodeComputerOutcome(const AiAgentHotkeyOutcome& outcome);
// {"ok": false, "code", "error"} and what the operation had done or chosen.
common::Json encodeComputerRefusal(const AiAgentComputerRefusal& refusal);

// The operation's answer: its outcome, or its refusal, encoded; other failures pass on.
template <class Outcome>
QCoro::Task<common::Json> computerAnswer(QCoro::Task<Outcome> operation) {
  try {
    co_return encodeComputerOutcome(co_await std::move(operation));
  } catch (const AiAgentComputerRefusal& refusal) {
    co_return encodeComputerRefusal(refusal);
  }
}

}  // namespace app
