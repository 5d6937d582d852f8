#pragma once

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opRMSNorm(const Tensor& x, const Tensor& gamma, int64_t axis, double epsilon);
Tensor opGlu(const Tensor& x, int64_t axis);
Tensor opAddRelu(const Tensor& a, const Tensor& b);
// a * scale + r, rounded after the product and after the sum as Mul then Add round: in one pass when a and r share
// one rank-4 float32 shape and scale holds one value per channel of them ([N or 1, C, 1, 1]), else through Mul's
// and Add's kernels with their broadcasting.
Tensor opMulAdd(const Tensor& a, const Tensor& scale, const Tensor& r);
Tensor opGelu(const Tensor& x, bool tanhApprox = false);
// dst[i] = the erf form of Gelu of src[i], as opGelu gives it for float32; dst may be src.
void geluValues(const float* src, float* dst, int64_t count);

}  // namespace onnxi
