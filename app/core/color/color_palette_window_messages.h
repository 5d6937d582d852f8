#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

// The palette page's messages to the main window: each is decoded once here and answered by the
// typed operation the main window's palette coordinator gives.
class ColorPaletteWindowMessages : public ToolWindowDelegate {
 public:
  // Throws ChannelError "UNKNOWN_COLOR_PALETTE_METHOD" for another method.
  QCoro::Task<common::Json> handle(ToolWindowMessage message) final;

 protected:
  ColorPaletteWindowMessages();

  virtual QCoro::Task<void> toggleSamplingRequested() = 0;
  // The page stopped sampling or is closing.
  virtual QCoro::Task<void> stopSamplingRequested() = 0;
  virtual void pinChanged(bool pinned) = 0;
  virtual QCoro::Task<QList<ColorSample>> listSamples() = 0;

 private:
  MessageRegistry messages_{MessageRegistry::failWith("UNKNOWN_COLOR_PALETTE_METHOD")};
};

}  // namespace app
