#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"

namespace app {

// What the capture controller uses of the palette while it picks colours.
class ColorPaletteCapturePort {
 public:
  virtual ~ColorPaletteCapturePort() = default;
  // Shows the palette window; it stays hidden while the capture surface is up.
  virtual QCoro::Task<void> showAfterCapture() = 0;
  virtual QCoro::Task<void> setSampling(bool sampling) = 0;
  virtual QCoro::Task<void> addSample(ColorSample sample) = 0;
};

}  // namespace app
