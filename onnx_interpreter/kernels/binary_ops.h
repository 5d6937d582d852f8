#pragma once

#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opAdd(const Tensor& a, const Tensor& b);
Tensor opSub(const Tensor& a, const Tensor& b);
Tensor opMul(const Tensor& a, const Tensor& b);
Tensor opDiv(const Tensor& a, const Tensor& b);
Tensor opMod(const Tensor& a, const Tensor& b, bool fmod);
Tensor opPow(const Tensor& x, const Tensor& y);
Tensor opMin(const std::vector<Tensor>& inputs);
Tensor opMax(const std::vector<Tensor>& inputs);
Tensor opEqual(const Tensor& a, const Tensor& b);
Tensor opLess(const Tensor& a, const Tensor& b);
Tensor opLessOrEqual(const Tensor& a, const Tensor& b);
Tensor opGreater(const Tensor& a, const Tensor& b);
Tensor opGreaterOrEqual(const Tensor& a, const Tensor& b);
Tensor opAnd(const Tensor& a, const Tensor& b);
Tensor opOr(const Tensor& a, const Tensor& b);
Tensor opWhere(const Tensor& cond, const Tensor& x, const Tensor& y);

Tensor boolBinary(const Tensor& a, const Tensor& b, bool (*predicate)(double, double));
double powerFunction(double b, double e);

}  // namespace onnxi
