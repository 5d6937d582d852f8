#pragma once

#include <QList>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/color/color_palette_capture_port.h"
#include "app/core/color/color_palette_window_channel.h"
#include "app/core/color/color_palette_window_messages.h"
#include "app/core/foundation/messaging/message_line.h"

namespace platform {
class PreferenceStore;
}

namespace app {

// The main window's end of the colour palette: shows its window, switches its sampling display,
// adds picked colours, lists them for other tools and answers the palette page's messages.
class ColorPaletteWindowCoordinator final : public ColorPaletteCapturePort, public ColorPaletteWindowMessages {
 public:
  static inline const QString kPinnedKey = QStringLiteral("colorPicker.palettePinned");
  using Callback = std::function<QCoro::Task<void>()>;

  ColorPaletteWindowCoordinator(ColorPaletteWindowChannel& channel, platform::PreferenceStore* prefs);
  ~ColorPaletteWindowCoordinator() override;

  QCoro::Task<void> initialize(Callback stopSampling, Callback toggleSampling);
  bool pinned() const { return pinned_; }

  // Never fails: a broken reply or store gives an empty list.
  QCoro::Task<QList<ColorSample>> listSamples() override;
  // The listed samples' colours in palette order (oldest first unless reordered): the colour
  // history the global colour picker offers.
  QCoro::Task<QList<QRgb>> listColors();

  // ColorPaletteCapturePort; failures reach the caller.
  QCoro::Task<void> showAfterCapture() override;
  QCoro::Task<void> setSampling(bool sampling) override;
  QCoro::Task<void> addSample(ColorSample sample) override;

 private:
  // ColorPaletteWindowMessages
  QCoro::Task<void> toggleSamplingRequested() override;
  QCoro::Task<void> stopSamplingRequested() override;
  void pinChanged(bool pinned) override;

  QCoro::Task<QList<ColorSample>> listFromWindow();

  ColorPaletteWindowChannel& channel_;
  platform::PreferenceStore* prefs_;
  Callback stopSampling_;
  Callback toggleSampling_;
  MessageLine window_;  // the palette's window, over the channel
  bool pinned_ = true;
  bool registered_ = false;
};

}  // namespace app
