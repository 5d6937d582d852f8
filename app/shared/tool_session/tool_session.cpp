#include "app/shared/tool_session/tool_session.h"

namespace app {

QCoro::Task<std::optional<common::Json>> ToolSession::acceptTransfer(ToolTransfer transfer) {
  state_["transfer"] = transfer.toJson();
  co_return std::nullopt;
}

void ToolSession::addMessages(MessageRegistry&) {}

}  // namespace app
