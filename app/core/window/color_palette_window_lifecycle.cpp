#include "app/core/window/color_palette_window_lifecycle.h"

#include "app/core/window/channel_error.h"
#include "platform/engine/method_channel.h"

namespace app {

QCoro::Task<void> ColorPaletteWindowLifecycle::close() {
  platform::MethodChannel channel(messenger_, channelName());
  const platform::MethodResult result = co_await channel.call(QStringLiteral("close"));
  if (result.isNotImplemented()) throw ChannelError::missingHandler(channelName(), QStringLiteral("close"));
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
}

}  // namespace app
