#pragma once

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opRMSNorm(const Tensor& x, const Tensor& gamma, int64_t axis, double epsilon);
Tensor opGlu(const Tensor& x, int64_t axis);
Tensor opAddRelu(const Tensor& a, const Tensor& b);
Tensor opGelu(const Tensor& x, bool tanhApprox = false);

}  // namespace onnxi
