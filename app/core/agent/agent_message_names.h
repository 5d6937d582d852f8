#pragma once

// The agent's own messages between the AI chat window and the main window.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kAgentTaskCancelRequested{"agent.taskCancelRequested"};

}  // namespace app
