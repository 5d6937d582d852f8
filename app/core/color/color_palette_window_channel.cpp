#include "app/core/color/color_palette_window_channel.h"

#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"

namespace app {

bool ToolWindowPaletteChannel::hasLiveWindow() const { return coordinator_.hasLiveWindow(); }

QCoro::Task<common::Json> ToolWindowPaletteChannel::invoke(MessageName method, common::Json payload) {
  common::Json reply =
      co_await ToolWindowCoordinatorMessages::invoke(coordinator_, DesktopWindowKind::colorPalette, method, std::move(payload));
  co_return reply;
}

QCoro::Task<void> ToolWindowPaletteChannel::show() {
  co_await coordinator_.show(DesktopWindowKind::colorPalette);
}

void ToolWindowPaletteChannel::setPinned(bool pinned) { coordinator_.setPinned(pinned); }

void ToolWindowPaletteChannel::registerHandler(ToolWindowDelegate* handler) { coordinator_.registerPaletteDelegate(handler); }

}  // namespace app
