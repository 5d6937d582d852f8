#include "onnx_interpreter/kernels/unary_ops.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_exp.h"
#include "onnx_interpreter/pool/parallel_for.h"
#include "onnx_interpreter/tensor/float16.h"

namespace onnxi {

double libTanh(double x)
{
    if (x > 20)
        return 1;
    if (x < -20)
        return -1;
    const double e = std::exp(2 * x);
    return (e - 1) / (e + 1);
}

double libErf(double x)
{
    const double s = x < 0 ? -1.0 : 1.0;
    const double a = std::fabs(x);
    return s * (1 - erfTail(a) * std::exp(-a * a));
}

Tensor opIsInf(const Tensor& x, bool detectNegative, bool detectPositive)
{
    Int64Buffer out(x.length());
    if (x.isFloat()) {
        for (int64_t i = 0; i < x.length(); ++i) {
            const float v = x.floatData[i];
            out[i] = std::isinf(v) && (v > 0 ? detectPositive : detectNegative);
        }
    }
    return Tensor::fromInt64(out, x.shape);
}

Tensor opIsNaN(const Tensor& x)
{
    Int64Buffer out(x.length());
    if (x.isFloat())
        for (int64_t i = 0; i < x.length(); ++i)
            out[i] = std::isnan(x.floatData[i]);
    return Tensor::fromInt64(out, x.shape);
}

Tensor opNot(const Tensor& x)
{
    // NaN converts to 0 first, so Not(NaN) is 1.
    return unaryInt(x, [](int64_t v) -> int64_t { return v == 0; });
}

Tensor opLog(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::log(v); }); }
Tensor opExp(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::exp(v); }); }
Tensor opSin(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::sin(v); }); }
Tensor opCos(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::cos(v); }); }
Tensor opTanh(const Tensor& x) { return elementwiseUnary(x, libTanh); }
namespace {

// 1 / (1 + e^-v) from e = e^-|v| in single precision (expOfNonPositive, relative error about 1e-7): 1 / (1 + e) at
// and above zero, e / (1 + e) below, so that no exponential overflows. NaN stays NaN, -inf gives 0 and +inf 1.
inline __attribute__((always_inline)) void sigmoidBody(const float* in, float* out, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const float v = in[i];
        const float e = expOfNonPositive(-std::fabs(v));
        const float s = 1 / (1 + e);
        out[i] = v >= 0 ? s : e * s;
    }
}

__attribute__((target("avx512f"))) void sigmoidAvx512(const float* in, float* out, int64_t count)
{
    sigmoidBody(in, out, count);
}

__attribute__((target("avx2"))) void sigmoidAvx2(const float* in, float* out, int64_t count)
{
    sigmoidBody(in, out, count);
}

void sigmoidBaseline(const float* in, float* out, int64_t count) { sigmoidBody(in, out, count); }

using SigmoidFn = void (*)(const float*, float*, int64_t);

}  // namespace

Tensor opSigmoid(const Tensor& x)
{
    if (!x.isFloat())
        return elementwiseUnary(x, [](double v) { return 1 / (std::exp(-v) + 1); });
    static const SigmoidFn sigmoid = widestBuild<SigmoidFn>(sigmoidAvx512, sigmoidAvx2, sigmoidBaseline);
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    const float* in = x.floatData.data();
    // Values are independent: a pool may take a share of them.
    parallelFor(n, kMinParallelElements / 8, [&](int64_t from, int64_t to) { sigmoid(in + from, out.data() + from, to - from); });
    return Tensor::fromFloat(out, x.shape);
}
Tensor opReciprocal(const Tensor& x) { return elementwiseUnary(x, [](double v) { return 1 / v; }); }
Tensor opSqrt(const Tensor& x) { return elementwiseUnary(x, [](double v) { return std::sqrt(v); }); }
Tensor opErf(const Tensor& x) { return elementwiseUnary(x, libErf); }

Tensor opNeg(const Tensor& x)
{
    if (x.isFloat())
        return elementwiseUnary(x, [](double v) { return -v; });
    // Wraps at the int64 minimum instead of overflowing.
    return unaryInt(x, [](int64_t v) { return static_cast<int64_t>(0ULL - static_cast<uint64_t>(v)); });
}

Tensor opAbs(const Tensor& x)
{
    if (x.isFloat())
        return elementwiseUnary(x, [](double v) { return v == 0 ? 0.0 : (v < 0 ? -v : v); });
    return unaryInt(x, [](int64_t v) { return v < 0 ? static_cast<int64_t>(0ULL - static_cast<uint64_t>(v)) : v; });
}

Tensor opRelu(const Tensor& x)
{
    if (!x.isFloat())
        return elementwiseUnary(x, [](double v) { return v < 0 ? 0.0 : v; });
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    const float* in = x.floatData.data();
    float* dst = out.data();
    parallelFor(n, kMinParallelElements, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            const float v = in[i];
            dst[i] = v < 0 ? 0.0f : v;
        }
    });
    return Tensor::fromFloat(out, x.shape);
}

namespace {

inline __attribute__((always_inline)) void clipBody(const float* in, float* dst, int64_t begin, int64_t end, float lo,
                                                    float hi)
{
    for (int64_t i = begin; i < end; ++i) {
        const float v = in[i];
        const float up = v > hi ? hi : v;
        dst[i] = v < lo ? lo : up;
    }
}

__attribute__((target("avx512f"))) void clipAvx512(const float* in, float* dst, int64_t begin, int64_t end, float lo,
                                                    float hi)
{
    clipBody(in, dst, begin, end, lo, hi);
}

__attribute__((target("avx2"))) void clipAvx2(const float* in, float* dst, int64_t begin, int64_t end, float lo,
                                              float hi)
{
    clipBody(in, dst, begin, end, lo, hi);
}

void clipBaseline(const float* in, float* dst, int64_t begin, int64_t end, float lo, float hi)
{
    clipBody(in, dst, begin, end, lo, hi);
}

using ClipFn = void (*)(const float*, float*, int64_t, int64_t, float, float);

}  // namespace

Tensor opClip(const Tensor& x, const std::optional<Tensor>& min, const std::optional<Tensor>& max)
{
    auto first = [](const std::optional<Tensor>& t, double fallback) {
        if (!t)
            return fallback;
        if (t->length() < 1)
            throw ArgumentError("Clip bound tensor is empty");
        return t->getD(0);
    };
    const double lo = first(min, -std::numeric_limits<double>::infinity());
    const double hi = first(max, std::numeric_limits<double>::infinity());
    if (lo > hi)
        throw ArgumentError("Clip: min " + std::to_string(lo) + " is greater than max " + std::to_string(hi));
    auto clamp = [lo, hi](double v) { return v < lo ? lo : (v > hi ? hi : v); };
    if (x.isFloat()) {
        const int64_t n = x.length();
        FloatBuffer out = FloatBuffer::uninitialized(n);
        const float* in = x.floatData.data();
        float* dst = out.data();
        const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
        if (flo == lo && fhi == hi) {
            // Bounds that are float32 values compare the same in single precision; this form vectorises.
            static const ClipFn clipRange = widestBuild<ClipFn>(clipAvx512, clipAvx2, clipBaseline);
            parallelFor(n, kMinParallelElements, [&](int64_t b, int64_t e) { clipRange(in, dst, b, e, flo, fhi); });
        } else {
            for (int64_t i = 0; i < n; ++i)
                dst[i] = static_cast<float>(clamp(in[i]));
        }
        return Tensor::fromFloat(out, x.shape);
    }
    Int64Buffer out(x.length());
    for (int64_t i = 0; i < x.length(); ++i)
        out[i] = Tensor::floatToInt(clamp(x.getD(i)));
    return Tensor::fromInt64(out, x.shape);
}

namespace {

// Truncated integers wrapped to a width, as a C cast of the truncated value does.
Int64Buffer wrapped(const Tensor& x, int bits, bool isSigned)
{
    const Int64Buffer v = x.asIntList();
    Int64Buffer out(v.size());
    for (int64_t i = 0; i < v.size(); ++i) {
        const uint64_t u = static_cast<uint64_t>(v[i]);
        if (bits == 64) {
            out[i] = v[i];
            continue;
        }
        const uint64_t mask = (uint64_t{1} << bits) - 1;
        uint64_t w = u & mask;
        if (isSigned && (w >> (bits - 1)))
            w |= ~mask;
        out[i] = static_cast<int64_t>(w);
    }
    return out;
}

}  // namespace

Tensor opCast(const Tensor& x, int64_t to)
{
    switch (to) {
    case 7:
        return Tensor::fromInt64(x.asIntList(), x.shape);
    case 6: return Tensor::fromInt64(wrapped(x, 32, true), x.shape);
    case 5: return Tensor::fromInt64(wrapped(x, 16, true), x.shape);
    case 4: return Tensor::fromInt64(wrapped(x, 16, false), x.shape);
    case 12: return Tensor::fromInt64(wrapped(x, 32, false), x.shape);
    case 13: return Tensor::fromInt64(wrapped(x, 64, false), x.shape);
    case 2:
    case 3: {
        const Int64Buffer w = wrapped(x, 8, to == 3);
        if (to == 2) {
            Uint8Buffer out(w.size());
            for (int64_t i = 0; i < w.size(); ++i)
                out[i] = static_cast<uint8_t>(w[i]);
            return Tensor::fromUint8(out, x.shape);
        }
        Int8Buffer out(w.size());
        for (int64_t i = 0; i < w.size(); ++i)
            out[i] = static_cast<int8_t>(w[i]);
        return Tensor::fromInt8(out, x.shape);
    }
    case 9: {
        Int64Buffer out(x.length());
        for (int64_t i = 0; i < x.length(); ++i) {
            const double v = x.getD(i);
            out[i] = v != 0 || std::isnan(v);
        }
        return Tensor::fromInt64(out, x.shape);
    }
    case 10: {
        const FloatBuffer f = x.asFloatList();
        FloatBuffer out(f.size());
        for (int64_t i = 0; i < f.size(); ++i)
            out[i] = roundToHalf(f[i]);
        return Tensor::fromFloat(out, x.shape);
    }
    default:
        return Tensor::fromFloat(x.asFloatList(), x.shape);
    }
}

}  // namespace onnxi
