#include "app/core/color/color_palette_window_coordinator.h"

#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/color/color_message_names.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

using common::Json;

ColorPaletteWindowCoordinator::ColorPaletteWindowCoordinator(ColorPaletteWindowChannel& channel,
                                                             platform::PreferenceStore* prefs)
    : channel_(channel), prefs_(prefs) {}

ColorPaletteWindowCoordinator::~ColorPaletteWindowCoordinator() {
  if (registered_) channel_.registerHandler(nullptr);
}

QCoro::Task<void> ColorPaletteWindowCoordinator::initialize(Callback stopSampling, Callback toggleSampling) {
  stopSampling_ = std::move(stopSampling);
  toggleSampling_ = std::move(toggleSampling);
  pinned_ = prefs_ ? prefs_->getBool(kPinnedKey).value_or(true) : true;
  channel_.registerHandler(this);
  registered_ = true;
  channel_.setPinned(pinned_);
  co_return;
}

QCoro::Task<Json> ColorPaletteWindowCoordinator::handle(ToolWindowMessage message) {
  const QString& m = message.method;
  if (m == kColorPaletteToggleSampling.toQString()) {
    if (toggleSampling_) co_await toggleSampling_();
    co_return Json();
  }
  if (m == kColorPaletteStopSampling.toQString() || m == kToolWindowCloseRequested.toQString()) {
    if (stopSampling_) co_await stopSampling_();
    co_return Json();
  }
  if (m == kColorPalettePinChanged.toQString()) {
    const auto pinned = message.payload.find("pinned");
    if (pinned != message.payload.end() && pinned->is_boolean()) {
      pinned_ = pinned->get<bool>();
      channel_.setPinned(pinned_);
    }
    co_return Json();
  }
  if (m == kColorPaletteListSamples.toQString()) {
    const QList<ColorSample> samples = co_await listSamples();
    co_return ColorSample::listJson(samples);
  }
  throw ChannelError(QStringLiteral("UNKNOWN_COLOR_PALETTE_METHOD"), QString());
}

QCoro::Task<QList<ColorSample>> ColorPaletteWindowCoordinator::listSamples() {
  if (!channel_.hasLiveWindow()) co_return prefs_ ? DockColorHistoryStore::load(*prefs_) : QList<ColorSample>{};
  try {
    QList<ColorSample> samples = co_await listFromWindow();
    co_return samples;
  } catch (...) {
    common::debugLog("color", QStringLiteral("the palette's colours could not be listed: ") +
                                  common::exceptionText(std::current_exception()));
  }
  co_return QList<ColorSample>{};
}

QCoro::Task<QList<QRgb>> ColorPaletteWindowCoordinator::listColors() {
  const QList<ColorSample> samples = co_await listSamples();
  QList<QRgb> colors;
  colors.reserve(samples.size());
  for (const ColorSample& s : samples) colors.append(s.argb);
  co_return colors;
}

QCoro::Task<QList<ColorSample>> ColorPaletteWindowCoordinator::listFromWindow() {
  Json payload = Json::object();
  const Json reply = co_await channel_.invoke(kColorPaletteListSamples, std::move(payload));
  QList<ColorSample> samples;
  if (!reply.is_array()) co_return samples;
  for (const Json& entry : reply)
    if (entry.is_object()) samples.append(ColorSample::fromJson(entry));
  co_return samples;
}

QCoro::Task<void> ColorPaletteWindowCoordinator::show() {
  co_await channel_.show();
  co_await setSampling(true);
}

QCoro::Task<void> ColorPaletteWindowCoordinator::showAfterCapture() { co_await channel_.show(); }

QCoro::Task<void> ColorPaletteWindowCoordinator::setSampling(bool sampling) {
  if (!channel_.hasLiveWindow()) co_return;
  Json payload = {{"sampling", sampling}};
  co_await channel_.invoke(kColorPaletteSetSampling, std::move(payload));
}

QCoro::Task<void> ColorPaletteWindowCoordinator::addSample(ColorSample sample) {
  Json payload = {{"sample", sample.toJson()}};
  co_await channel_.invoke(kColorPaletteAddSample, std::move(payload));
}

}  // namespace app
