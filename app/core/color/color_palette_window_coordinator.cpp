#include "app/core/color/color_palette_window_coordinator.h"

#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/color/color_messages.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

using common::Json;

ColorPaletteWindowCoordinator::ColorPaletteWindowCoordinator(ColorPaletteWindowChannel& channel,
                                                             platform::PreferenceStore* prefs)
    : channel_(channel),
      prefs_(prefs),
      window_([channel = &channel](MessageName method, QString, Json payload) {
        return channel->invoke(method, std::move(payload));
      }) {}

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
  QCoro::Task<ColorSampleList> listing = window_.send(kColorPaletteListSamplesMessage, NoPayload{}, QString());
  ColorSampleList list = co_await std::move(listing);
  co_return std::move(list.samples);
}

QCoro::Task<void> ColorPaletteWindowCoordinator::showAfterCapture() { co_await channel_.show(); }

QCoro::Task<void> ColorPaletteWindowCoordinator::setSampling(bool sampling) {
  if (!channel_.hasLiveWindow()) co_return;
  QCoro::Task<NoReply> telling = window_.send(kColorPaletteSetSamplingMessage, ColorPaletteSamplingRequest{sampling}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ColorPaletteWindowCoordinator::addSample(ColorSample sample) {
  QCoro::Task<NoReply> adding = window_.send(kColorPaletteAddSampleMessage, ColorPaletteSampleRequest{std::move(sample)}, QString());
  co_await std::move(adding);
}

}  // namespace app
