#include "onnx_interpreter/kernels/activation_ops.h"

#include <cmath>

#include "onnx_interpreter/kernels/elementwise_core.h"

namespace onnxi {

namespace {

// NaN counts as above every bound.
double clamp(double v, double lo, double hi)
{
    if (v < lo)
        return lo;
    if (!(v <= hi))
        return hi;
    return v;
}

int64_t toInt(double f)
{
    if (!std::isfinite(f))
        throw ArgumentError("Round: the value " + std::to_string(f) + " has no integer value");
    return static_cast<int64_t>(f);
}

}  // namespace

int64_t roundEven(double x)
{
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5)
        return toInt(f) + 1;
    if (d < 0.5)
        return toInt(f);
    const int64_t n = toInt(f);
    return n + (n & 1);
}

Tensor opPRelu(const Tensor& x, const Tensor& slope)
{
    return elementwiseBinary(x, slope, [](double a, double s) { return a < 0 ? s * a : a; });
}

Tensor opRound(const Tensor& x)
{
    if (!x.isFloat())
        return x;
    return elementwiseUnary(x, [](double v) { return static_cast<double>(roundEven(v)); });
}

Tensor opCeil(const Tensor& x)
{
    if (!x.isFloat())
        return x;
    return elementwiseUnary(x, [](double v) { return std::ceil(v); });
}

Tensor opFloor(const Tensor& x)
{
    if (!x.isFloat())
        return x;
    return elementwiseUnary(x, [](double v) { return std::floor(v); });
}

Tensor opAtan(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::atan(v); }); }

Tensor opSign(const Tensor& x)
{
    if (!x.isFloat())
        return unaryInt(x, [](int64_t v) -> int64_t { return v >= 1 ? 1 : v < 0 ? -1 : 0; });
    return elementwiseUnary(x, [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; });
}

Tensor opSoftplus(const Tensor& x)
{
    // The stable form: ln(e^x + 1) taken literally overflows to infinity for large x.
    return elementwiseUnary(x, [](double v) { return std::max(v, 0.0) + std::log1p(std::exp(-std::fabs(v))); });
}

Tensor opHardSwish(const Tensor& x)
{
    return elementwiseUnary(x, [](double v) { return v * clamp(v / 6 + 0.5, 0, 1); });
}

Tensor opHardSigmoid(const Tensor& x, double alpha, double beta)
{
    return elementwiseUnary(x, [alpha, beta](double v) { return clamp(alpha * v + beta, 0, 1); });
}

Tensor opElu(const Tensor& x, double alpha)
{
    return elementwiseUnary(x, [alpha](double v) { return v >= 0 || std::isnan(v) ? v : alpha * (std::exp(v) - 1); });
}

Tensor opLeakyRelu(const Tensor& x, double alpha)
{
    return elementwiseUnary(x, [alpha](double v) { return v < 0 ? alpha * v : v; });
}

Tensor opSize(const Tensor& x) { return Tensor::scalarInt(shapeProduct(x.shape)); }

Tensor opRandomNormalFill(const Shape& shape, double mean)
{
    return Tensor::filledFloat(shape, mean);
}

}  // namespace onnxi
