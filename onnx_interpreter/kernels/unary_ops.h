#pragma once

#include <optional>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// The kernel library's own approximations, shared with Gelu.
double libTanh(double x);
double libErf(double x);
// The factor of libErf before its exponential: erf(x) = sign(x) (1 - erfTail(|x|) exp(-x^2)). Inline, so that a
// loop can run it in vectors and call the exponential on its own.
inline double erfTail(double a)
{
    const double t = 1 / (1 + 0.3275911 * a);
    return t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
}

Tensor opIsInf(const Tensor& x, bool detectNegative, bool detectPositive);
Tensor opIsNaN(const Tensor& x);
Tensor opNot(const Tensor& x);
Tensor opLog(const Tensor& x);
Tensor opExp(const Tensor& x);
Tensor opSin(const Tensor& x);
Tensor opCos(const Tensor& x);
Tensor opTanh(const Tensor& x);
Tensor opSigmoid(const Tensor& x);
Tensor opNeg(const Tensor& x);
Tensor opAbs(const Tensor& x);
Tensor opErf(const Tensor& x);
Tensor opRelu(const Tensor& x);
Tensor opReciprocal(const Tensor& x);
Tensor opSqrt(const Tensor& x);
Tensor opClip(const Tensor& x, const std::optional<Tensor>& min, const std::optional<Tensor>& max);
Tensor opCast(const Tensor& x, int64_t to);

}  // namespace onnxi
