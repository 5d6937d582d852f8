#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "common/json.h"

namespace app {

class ToolWindowCoordinator;

// The palette's tool window as the main window reaches it.
class ColorPaletteWindowChannel {
 public:
  virtual ~ColorPaletteWindowChannel() = default;
  // Whether a window shows the palette.
  virtual bool hasLiveWindow() const = 0;
  // One "colorPalette.*" message to the palette's window, created or restored first.
  virtual QCoro::Task<common::Json> invoke(MessageName method, common::Json payload) = 0;
  // Creates or restores the palette's window, activates its tab and presents it.
  virtual QCoro::Task<void> show() = 0;
  virtual void setPinned(bool pinned) = 0;
  // Makes `handler` the receiver of every message of the palette's kind.
  virtual void registerHandler(ToolWindowDelegate* handler) = 0;
};

// The channel over the main window's tool-window coordinator.
class ToolWindowPaletteChannel final : public ColorPaletteWindowChannel {
 public:
  explicit ToolWindowPaletteChannel(ToolWindowCoordinator& coordinator) : coordinator_(coordinator) {}
  bool hasLiveWindow() const override;
  QCoro::Task<common::Json> invoke(MessageName method, common::Json payload) override;
  QCoro::Task<void> show() override;
  void setPinned(bool pinned) override;
  void registerHandler(ToolWindowDelegate* handler) override;

 private:
  ToolWindowCoordinator& coordinator_;
};

}  // namespace app
