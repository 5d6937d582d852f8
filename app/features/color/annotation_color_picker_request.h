#pragma once

#include <functional>

#include "app/core/annotation/color_sample.h"

namespace app {

// The route extra with which the capture overlay asks the picker for one colour of the current
// annotation style or text.
struct AnnotationColorPickerRequest {
  std::function<void(const ColorSample&)> onPicked;
};

}  // namespace app
