#pragma once

#include <QRectF>

#include <optional>

#include "app/core/foundation/values/tool_input.h"

namespace app {

// The picture part of a page state's change set: the original picture, the one shown (the original
// or a crop of it) and the crop's place on the original. An unset member keeps its field; a clear
// flag wins over a value.
struct PictureInputChange {
  std::optional<ToolInput> originalInput;
  std::optional<ToolInput> input;
  std::optional<QRectF> cropRectOnOriginal;  // in the original's pixels
  bool clearOriginalInput = false;
  bool clearInput = false;
  bool clearCropRect = false;

  void applyTo(std::optional<ToolInput>& originalInputField, std::optional<ToolInput>& inputField,
               std::optional<QRectF>& cropRectField) const;
};

}  // namespace app
