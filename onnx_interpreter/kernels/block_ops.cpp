#include "onnx_interpreter/kernels/block_ops.h"

#include <algorithm>
#include <cmath>

#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/unary_ops.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_exp.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

Tensor opRMSNorm(const Tensor& x, const Tensor& gamma, int64_t axis, double epsilon)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "RMSNorm");
    if (!x.isFloat())
        throw ArgumentError("RMSNorm: x must be float32, got " + x.toString());
    const int64_t last = x.shape.back();
    int64_t outer = 1, n = 1;
    for (int64_t i = 0; i < x.rank(); ++i)
        (i < a ? outer : n) *= x.shape[i];
    // The normalised tail runs from the axis to the end; gamma covers the tail or its last dimension.
    const int64_t g = gamma.length();
    if (g != last && g != n)
        throw ArgumentError("RMSNorm gamma length " + std::to_string(g) + " != last dim " + std::to_string(last));
    const FloatBuffer gm = gamma.asFloatList();
    const float* in = x.floatData.data();
    FloatBuffer out(x.length());
    for (int64_t o = 0; o < outer; ++o) {
        const float* row = in + o * n;
        double q = 0;
        for (int64_t k = 0; k < n; ++k)
            q += double(row[k]) * row[k];
        q /= double(n);
        const double inv = 1 / std::sqrt(q + epsilon);
        for (int64_t k = 0; k < n; ++k)
            out[o * n + k] = static_cast<float>(inv * row[k] * gm[k % g]);
    }
    return Tensor::fromFloat(out, x.shape);
}

Tensor opGlu(const Tensor& x, int64_t axis)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "Glu");
    const int64_t D = x.shape[a], h = D / 2;
    int64_t outer = 1, inner = 1;
    for (int64_t i = 0; i < x.rank(); ++i)
        if (i < a)
            outer *= x.shape[i];
        else if (i > a)
            inner *= x.shape[i];
    const FloatBuffer in = x.asFloatList();
    Shape shape = x.shape;
    shape[a] = h;
    FloatBuffer out(outer * h * inner);
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t j = 0; j < h; ++j)
            for (int64_t k = 0; k < inner; ++k) {
                const double value = in[(o * D + j) * inner + k];
                const double gate = in[(o * D + h + j) * inner + k];
                out[(o * h + j) * inner + k] = static_cast<float>(value * (1 / (std::exp(-gate) + 1)));
            }
    return Tensor::fromFloat(out, shape);
}

Tensor opAddRelu(const Tensor& a, const Tensor& b)
{
    if (a.isFloat() && b.isFloat() && shapeEq(a.shape, b.shape)) {
        FloatBuffer out(a.length());
        for (int64_t i = 0; i < a.length(); ++i) {
            const float s = a.floatData[i] + b.floatData[i];
            out[i] = s < 0 ? 0.0f : s;
        }
        return Tensor::fromFloat(out, a.shape);
    }
    Tensor y = opAdd(a, b);
    if (!y.isFloat())
        return opRelu(y);
    // The sum is a new tensor of this node's own; values are independent, so a pool may take a share of them.
    float* v = y.floatData.data();
    parallelFor(y.length(), kMinParallelElements, [v](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i)
            v[i] = v[i] < 0 ? 0.0f : v[i];
    });
    return y;
}

Tensor opMulAdd(const Tensor& a, const Tensor& scale, const Tensor& r)
{
    const Shape& s = scale.shape;
    const bool perChannel = a.isFloat() && scale.isFloat() && r.isFloat() && a.rank() == 4 && shapeEq(a.shape, r.shape)
                            && s.size() == 4 && (s[0] == a.shape[0] || s[0] == 1) && s[1] == a.shape[1] && s[2] == 1
                            && s[3] == 1;
    if (!perChannel)
        return opAdd(opMul(a, scale), r);
    const int64_t C = a.shape[1], plane = a.shape[2] * a.shape[3];
    FloatBuffer out = FloatBuffer::uninitialized(a.length());
    const float* pa = a.floatData.data();
    const float* pr = r.floatData.data();
    float* po = out.data();
    // Planes are independent, so a pool may take a share of them. Built for any x86-64 (no fused multiply-add),
    // the product and the sum round apart.
    parallelFor(a.shape[0] * C, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(plane, 1)),
                [&](int64_t from, int64_t to) {
                    for (int64_t p = from; p < to; ++p) {
                        const float k = scale.floatData[s[0] == 1 ? p % C : p];
                        for (int64_t i = p * plane; i < (p + 1) * plane; ++i) {
                            const float product = pa[i] * k;
                            po[i] = product + pr[i];
                        }
                    }
                });
    return Tensor::fromFloat(out, a.shape);
}

namespace {

constexpr int64_t kGeluBlock = 256;

// The erf form over one block, in single-precision vectors: libErf's approximation, whose own error (1.5e-7 in
// erf) is far above that of single precision. Below zero, 1 + erf(x) is taken as the tail itself rather than
// 1 - (1 - tail), which would cancel.
inline __attribute__((always_inline)) void geluBlock(const float* v, float* out, int64_t len)
{
    for (int64_t i = 0; i < len; ++i) {
        const float a = std::fabs(v[i]) * 0.70710678118654752f;
        const float t = 1 / (1 + 0.3275911f * a);
        const float polynomial =
            t * (0.254829592f + t * (-0.284496736f + t * (1.421413741f + t * (-1.453152027f + t * 1.061405429f))));
        const float tail = polynomial * expOfNonPositive(-a * a);
        const float half = 0.5f * v[i];
        out[i] = v[i] < 0 ? half * tail : half * (2 - tail);
    }
}

__attribute__((target("avx512f"))) void geluBlockAvx512(const float* v, float* out, int64_t len)
{
    geluBlock(v, out, len);
}

__attribute__((target("avx2"))) void geluBlockAvx2(const float* v, float* out, int64_t len)
{
    geluBlock(v, out, len);
}

void geluBlockBaseline(const float* v, float* out, int64_t len) { geluBlock(v, out, len); }

using GeluBlockFn = void (*)(const float*, float*, int64_t);

}  // namespace

void geluValues(const float* src, float* dst, int64_t count)
{
    static const GeluBlockFn block = widestBuild<GeluBlockFn>(geluBlockAvx512, geluBlockAvx2, geluBlockBaseline);
    for (int64_t begin = 0; begin < count; begin += kGeluBlock)
        block(src + begin, dst + begin, std::min(kGeluBlock, count - begin));
}

Tensor opGelu(const Tensor& x, bool tanhApprox)
{
    if (tanhApprox)
        return elementwiseUnary(x, [](double v) {
            const double u = (v + 0.044715 * v * v * v) * 0.7978845608028654;
            return 0.5 * v * (1 + libTanh(u));
        });
    if (!x.isFloat())
        return elementwiseUnary(x, [](double v) { return 0.5 * v * (1 + libErf(v / 1.4142135623730951)); });
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    const float* in = x.floatData.data();
    parallelFor((n + kGeluBlock - 1) / kGeluBlock, kMinParallelElements / 8 / kGeluBlock, [&](int64_t from, int64_t to) {
        const int64_t begin = from * kGeluBlock;
        geluValues(in + begin, out.data() + begin, std::min(n, to * kGeluBlock) - begin);
    });
    return Tensor::fromFloat(out, x.shape);
}

}  // namespace onnxi
