#include "app/core/color/color_palette_window_messages.h"

#include "app/core/annotation/color_sample_codec.h"
#include "app/core/color/color_message_names.h"
#include "app/core/foundation/messaging/immediate_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"

namespace app {

using common::Json;

ColorPaletteWindowMessages::ColorPaletteWindowMessages() {
  const auto stopSampling = [this](MessageContext) -> QCoro::Task<Json> {
    co_await stopSamplingRequested();
    co_return Json();
  };
  messages_.add(kColorPaletteToggleSampling, [this](MessageContext) -> QCoro::Task<Json> {
    co_await toggleSamplingRequested();
    co_return Json();
  });
  messages_.add(kColorPaletteStopSampling, stopSampling);
  messages_.add(kToolWindowCloseRequested, stopSampling);
  messages_.add(kColorPalettePinChanged, noticeHandler([this](const Json& payload) {
                  const auto pinned = payload.find("pinned");
                  if (pinned != payload.end() && pinned->is_boolean()) pinChanged(pinned->get<bool>());
                }));
  messages_.add(kColorPaletteListSamples, [this](MessageContext) -> QCoro::Task<Json> {
    const QList<ColorSample> samples = co_await listSamples();
    co_return colorSampleListJson(samples);
  });
}

QCoro::Task<Json> ColorPaletteWindowMessages::handle(ToolWindowMessage message) {
  MessageContext call = messageContextOf(std::move(message));
  co_return co_await messages_.dispatch(std::move(call));
}

}  // namespace app
