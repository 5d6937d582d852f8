#pragma once

#include <optional>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Scatters every input value through the kernel. Weight [C, O / group, kernel...]; output_shape, when given,
// overrides pads (an odd total puts the extra pad at the beginning).
Tensor opConvTranspose(const Tensor& x, const Tensor& w, const std::optional<Tensor>& bias,
                       const OptionalInts& dilations, int64_t group, const OptionalInts& outputPadding,
                       const OptionalInts& outputShape, const OptionalInts& pads, const OptionalInts& strides);

}  // namespace onnxi
