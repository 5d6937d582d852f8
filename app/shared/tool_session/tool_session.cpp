#include "app/core/foundation/values/tool_input_messages.h"
#include "app/shared/tool_session/tool_session.h"

namespace app {

QCoro::Task<std::optional<common::Json>> ToolSession::acceptTransfer(ToolTransfer transfer) {
  state_["transfer"] = toJson(transfer);
  co_return std::nullopt;
}

void ToolSession::addMessages(MessageRegistry&) {}

}  // namespace app
