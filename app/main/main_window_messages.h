#pragma once

namespace app {

class MessageRegistry;

// Reserves every message of the main window's services with its "unavailable" answer, so that a
// window asking before (or without) the service's start gets that answer. Each service replaces
// its reservations when it registers at its start-up step.
void reserveMainWindowMessages(MessageRegistry& registry);

}  // namespace app
