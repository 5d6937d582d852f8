#pragma once

#include <cstdint>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Nearest integer, halves to the even neighbour; non-finite values fail (they have no integer value).
int64_t roundEven(double x);

Tensor opPRelu(const Tensor& x, const Tensor& slope);
// Round, Ceil and Floor hand a non-float input back unchanged: it is already integral.
Tensor opRound(const Tensor& x);
Tensor opCeil(const Tensor& x);
Tensor opFloor(const Tensor& x);
Tensor opAtan(const Tensor& x);
Tensor opSign(const Tensor& x);
Tensor opSoftplus(const Tensor& x);
Tensor opHardSwish(const Tensor& x);
Tensor opHardSigmoid(const Tensor& x, double alpha, double beta);
Tensor opElu(const Tensor& x, double alpha);
Tensor opLeakyRelu(const Tensor& x, double alpha);
Tensor opSize(const Tensor& x);
// Every element is the mean: the normal draws are not taken.
Tensor opRandomNormalFill(const Shape& shape, double mean);

}  // namespace onnxi
