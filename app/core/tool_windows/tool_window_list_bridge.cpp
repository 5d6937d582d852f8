#include "app/core/tool_windows/tool_window_list_bridge.h"

#include "app/core/window/channel_error.h"

namespace app {

QCoro::Task<common::Json> ToolWindowCoordinatorListBridge::bridgeListRequest(
    const std::function<QCoro::Task<common::Json>()>& source, const char* key, const char* unavailableCode) {
  if (!source) throw ChannelError(QString::fromLatin1(unavailableCode), QString());
  common::Json list = co_await source();
  co_return common::Json{{key, std::move(list)}};
}

}  // namespace app
