#include "app/core/color/color_palette_window_coordinator.h"

#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/color/color_message_names.h"
#include "app/core/annotation/color_sample_codec.h"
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

QCoro::Task<void> ColorPaletteWindowCoordinator::toggleSamplingRequested() {
  if (toggleSampling_) co_await toggleSampling_();
}

QCoro::Task<void> ColorPaletteWindowCoordinator::stopSamplingRequested() {
  if (stopSampling_) co_await stopSampling_();
}

void ColorPaletteWindowCoordinator::pinChanged(bool pinned) {
  pinned_ = pinned;
  channel_.setPinned(pinned_);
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
  MessageName method = kColorPaletteListSamples;
  Json payload = Json::object();
  const Json reply = co_await channel_.invoke(std::move(method), std::move(payload));
  QList<ColorSample> samples;
  if (!reply.is_array()) co_return samples;
  for (const Json& entry : reply)
    if (entry.is_object()) samples.append(colorSampleFromJson(entry));
  co_return samples;
}

QCoro::Task<void> ColorPaletteWindowCoordinator::showAfterCapture() { co_await channel_.show(); }

QCoro::Task<void> ColorPaletteWindowCoordinator::setSampling(bool sampling) {
  if (!channel_.hasLiveWindow()) co_return;
  MessageName method = kColorPaletteSetSampling;
  Json payload = {{"sampling", sampling}};
  co_await channel_.invoke(std::move(method), std::move(payload));
}

QCoro::Task<void> ColorPaletteWindowCoordinator::addSample(ColorSample sample) {
  MessageName method = kColorPaletteAddSample;
  Json payload = {{"sample", colorSampleJson(sample)}};
  co_await channel_.invoke(std::move(method), std::move(payload));
}

}  // namespace app
