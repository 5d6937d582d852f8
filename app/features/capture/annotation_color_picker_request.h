#pragma once

#include <functional>

#include "app/core/annotation/color_sample.h"

namespace app {

// What the overlay hands the colour picker route: whom to tell the picked colour.
struct AnnotationColorPickerRequest {
  std::function<void(const ColorSample&)> onPicked;
};

}  // namespace app
