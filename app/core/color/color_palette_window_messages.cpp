#include "app/core/color/color_palette_window_messages.h"

#include "app/core/color/color_messages.h"
#include "app/core/foundation/messaging/typed_handler.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"

namespace app {

using common::Json;

ColorPaletteWindowMessages::ColorPaletteWindowMessages() {
  messages_.add(kColorPaletteToggleSamplingMessage, [this] { return toggleSamplingRequested(); });
  messages_.add(kColorPaletteStopSamplingMessage, [this] { return stopSamplingRequested(); });
  messages_.add(kToolWindowCloseRequestedMessage, [this] { return stopSamplingRequested(); });
  messages_.add(kColorPalettePinChangedMessage, [this](ColorPalettePinRequest request) -> QCoro::Task<void> {
    if (request.pinned) pinChanged(*request.pinned);
    co_return;
  });
  messages_.add(kColorPaletteListSamplesMessage, [this]() -> QCoro::Task<ColorSampleList> {
    QCoro::Task<QList<ColorSample>> listing = listSamples();
    // Named before it is wrapped: GCC 12 destroys what a co_await gives twice when it initialises a member.
    QList<ColorSample> samples = co_await std::move(listing);
    co_return ColorSampleList{std::move(samples)};
  });
}

QCoro::Task<Json> ColorPaletteWindowMessages::handle(ToolWindowMessage message) {
  MessageContext call = messageContextOf(std::move(message));
  co_return co_await messages_.dispatch(std::move(call));
}

}  // namespace app
