#pragma once

#include <functional>

#include "app/core/foundation/messaging/registry_messages.h"

namespace app {

// Handlers of messages answered at once, without waiting for anything.

// The answer is `reply` of the payload.
inline MessageRegistry::Handler immediateHandler(std::function<common::Json(const common::Json& payload)> reply) {
  return [reply = std::move(reply)](MessageContext call) -> QCoro::Task<common::Json> { co_return reply(call.payload); };
}

// A message that is only heard: `take` runs on its payload and the answer is empty.
inline MessageRegistry::Handler noticeHandler(std::function<void(const common::Json& payload)> take) {
  return [take = std::move(take)](MessageContext call) -> QCoro::Task<common::Json> {
    take(call.payload);
    co_return common::Json();
  };
}

}  // namespace app
