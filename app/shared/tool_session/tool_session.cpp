#include "app/shared/tool_session/tool_session.h"

#include "app/shared/tool_session/tool_session_codec.h"

namespace app {

QCoro::Task<void> ToolSession::acceptTransfer(ToolTransfer transfer) {
  state_ = withTransfer(std::move(state_), transfer);
  co_return;
}

void ToolSession::addMessages(MessageRegistry&) {}

}  // namespace app
