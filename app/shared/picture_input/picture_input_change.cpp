#include "app/shared/picture_input/picture_input_change.h"

#include "common/field_changes.h"

namespace app {

void PictureInputChange::applyTo(std::optional<ToolInput>& originalInputField, std::optional<ToolInput>& inputField,
                                 std::optional<QRectF>& cropRectField) const {
  common::applyChange(originalInputField, originalInput, clearOriginalInput);
  common::applyChange(inputField, input, clearInput);
  common::applyChange(cropRectField, cropRectOnOriginal, clearCropRect);
}

}  // namespace app
