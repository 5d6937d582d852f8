#pragma once

#include <optional>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Direct DFT of the frames of real signals [B, L] or [B, L, 1]: output [B, frames, bins, 2] (re, im).
// The frame length is frameLength when given, else the window's length.
Tensor opSTFT(const Tensor& signal, int64_t frameStep, const std::optional<Tensor>& window,
              std::optional<int64_t> frameLength, bool onesided);

}  // namespace onnxi
