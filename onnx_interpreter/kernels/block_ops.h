#pragma once

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opRMSNorm(const Tensor& x, const Tensor& gamma, int64_t axis, double epsilon);
Tensor opGlu(const Tensor& x, int64_t axis);
Tensor opAddRelu(const Tensor& a, const Tensor& b);
Tensor opGelu(const Tensor& x, bool tanhApprox = false);
// dst[i] = the erf form of Gelu of src[i], as opGelu gives it for float32; dst may be src.
void geluValues(const float* src, float* dst, int64_t count);

}  // namespace onnxi
