#pragma once

#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

using Axes = std::optional<std::vector<int64_t>>;

Tensor opReduceSum(const Tensor& x, const Axes& axes, bool keepdims);
Tensor opReduceSumSquare(const Tensor& x, const Axes& axes, bool keepdims);
Tensor opReduceL2(const Tensor& x, const Axes& axes, bool keepdims);
Tensor opReduceMean(const Tensor& x, const Axes& axes, bool keepdims);
Tensor opSoftmax(const Tensor& x, int64_t axis);
Tensor opLogSoftmax(const Tensor& x, int64_t axis);
Tensor opLayerNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, int64_t axis, double epsilon);

}  // namespace onnxi
