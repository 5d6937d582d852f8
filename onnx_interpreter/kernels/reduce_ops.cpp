#include "onnx_interpreter/kernels/reduce_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_lanes.h"
#include "onnx_interpreter/kernels/vector_exp.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {
namespace {

std::vector<bool> axisSet(const Tensor& x, const Axes& axes, const char* op)
{
    const int64_t r = x.rank();
    std::vector<bool> set(static_cast<size_t>(r), !axes.has_value());
    if (axes)
        for (int64_t a : *axes)
            set[static_cast<size_t>(normalizeAxis(a, r, op))] = true;
    return set;
}

Shape resultShape(const Tensor& x, const std::vector<bool>& set, bool keepdims)
{
    Shape out;
    for (size_t i = 0; i < set.size(); ++i) {
        if (!set[i])
            out.push_back(x.shape[i]);
        else if (keepdims)
            out.push_back(1);
    }
    return out;
}

// Double sums into the cells of the kept shape.
std::vector<double> accumulate(const Tensor& x, const std::vector<bool>& set)
{
    Shape kept = x.shape;
    for (size_t i = 0; i < set.size(); ++i)
        if (set[i])
            kept[i] = 1;
    std::vector<double> acc(static_cast<size_t>(shapeProduct(kept)), 0.0);
    Shape ks(kept.size());
    int64_t stride = 1;
    for (size_t i = kept.size(); i-- > 0;) {
        ks[i] = set[i] ? 0 : stride;
        stride *= kept[i];
    }
    Shape idx(x.shape.size(), 0);
    int64_t cell = 0;
    for (int64_t i = 0, n = x.length(); i < n; ++i) {
        acc[static_cast<size_t>(cell)] += x.getD(i);
        for (size_t d = idx.size(); d-- > 0;) {
            ++idx[d];
            cell += ks[d];
            if (idx[d] < x.shape[d])
                break;
            cell -= ks[d] * x.shape[d];
            idx[d] = 0;
        }
    }
    return acc;
}

Tensor toFloat(const std::vector<double>& acc, Shape shape)
{
    FloatBuffer out(static_cast<int64_t>(acc.size()));
    for (size_t i = 0; i < acc.size(); ++i)
        out[static_cast<int64_t>(i)] = static_cast<float>(acc[i]);
    return Tensor::fromFloat(out, std::move(shape));
}

Tensor identityAsFloat(const Tensor& x) { return Tensor::fromFloat(x.asFloatList(), x.shape); }

struct AxisSplit {
    int64_t outer = 1, n = 1, inner = 1;
};

AxisSplit splitAt(const Tensor& x, int64_t axis)
{
    AxisSplit s;
    for (int64_t i = 0; i < x.rank(); ++i) {
        if (i < axis)
            s.outer *= x.shape[i];
        else if (i == axis)
            s.n = x.shape[i];
        else
            s.inner *= x.shape[i];
    }
    return s;
}

template <class Row>
Tensor alongAxis(const Tensor& x, int64_t axis, const char* op, Row row)
{
    const int64_t a = normalizeAxis(axis, x.rank(), op);
    const AxisSplit s = splitAt(x, a);
    const FloatBuffer in = x.asFloatList();
    // Each value belongs to one row, and each row writes all of its values.
    FloatBuffer out = FloatBuffer::uninitialized(x.length());
    // Rows are independent: a pool may take a share of them. An exponential per value costs as much as about
    // eight plain element steps, so shares hold fewer values than a plain element-wise loop's.
    parallelFor(s.outer * s.inner, std::max<int64_t>(1, kMinParallelElements / 8 / std::max<int64_t>(s.n, 1)),
                [&](int64_t from, int64_t to) {
                    for (int64_t r = from; r < to; ++r) {
                        const int64_t offset = r / s.inner * s.n * s.inner + r % s.inner;
                        row(in.data() + offset, out.data() + offset, s.n, s.inner);
                    }
                });
    return Tensor::fromFloat(out, x.shape);
}

double rowMax(const float* in, int64_t n, int64_t stride)
{
    double m = -std::numeric_limits<double>::infinity();
    for (int64_t j = 0; j < n; ++j)
        if (in[j * stride] > m)
            m = in[j * stride];
    return m;
}

// Softmax of one row of consecutive values in vectors: the largest value, e^(x - m) in single precision
// (expOfNonPositive, relative error about 1e-7), their sum in double in eight interleaved parts, then each value
// times 1 / sum in double. A NaN in the row makes the whole row NaN, as the sum is NaN.
template <class V>
inline __attribute__((always_inline)) void softmaxRowBody(const float* in, float* out, int64_t n)
{
    constexpr int W = sizeof(V) / sizeof(float);
    float m = -std::numeric_limits<float>::infinity();
    int64_t j = 0;
    if (n >= W) {
        V largest = V{} + m;
        for (; j + W <= n; j += W) {
            V x;
            std::memcpy(&x, in + j, sizeof x);
            largest = x > largest ? x : largest;
        }
        for (int l = 0; l < W; ++l)
            m = largest[l] > m ? largest[l] : m;
    }
    for (; j < n; ++j)
        m = in[j] > m ? in[j] : m;
    for (j = 0; j < n; ++j)
        out[j] = expOfNonPositive(in[j] - m);
    double part[8] = {};
    for (j = 0; j + 8 <= n; j += 8)
        for (int l = 0; l < 8; ++l)
            part[l] += out[j + l];
    double sum = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; j < n; ++j)
        sum += out[j];
    const double inv = 1 / sum;
    for (j = 0; j < n; ++j)
        out[j] = static_cast<float>(out[j] * inv);
}

__attribute__((target("avx512f"))) void softmaxRowAvx512(const float* in, float* out, int64_t n)
{
    softmaxRowBody<v16f>(in, out, n);
}

__attribute__((target("avx2"))) void softmaxRowAvx2(const float* in, float* out, int64_t n)
{
    softmaxRowBody<v8f>(in, out, n);
}

void softmaxRowBaseline(const float* in, float* out, int64_t n) { softmaxRowBody<v8f>(in, out, n); }

using SoftmaxRowFn = void (*)(const float*, float*, int64_t);

}  // namespace

Tensor opReduceSum(const Tensor& x, const Axes& axes, bool keepdims)
{
    if (axes && axes->empty())
        return identityAsFloat(x);
    const auto set = axisSet(x, axes, "ReduceSum");
    return toFloat(accumulate(x, set), resultShape(x, set, keepdims));
}

Tensor opReduceSumSquare(const Tensor& x, const Axes& axes, bool keepdims)
{
    return opReduceSum(opMul(x, x), axes, keepdims);
}

Tensor opReduceL2(const Tensor& x, const Axes& axes, bool keepdims)
{
    Tensor s = opReduceSumSquare(x, axes, keepdims);
    FloatBuffer out(s.length());
    for (int64_t i = 0; i < s.length(); ++i)
        out[i] = static_cast<float>(std::sqrt(double(s.floatData[i])));
    return Tensor::fromFloat(out, s.shape);
}

Tensor opReduceMean(const Tensor& x, const Axes& axes, bool keepdims)
{
    if (axes && axes->empty())
        return identityAsFloat(x);
    const auto set = axisSet(x, axes, "ReduceMean");
    const int64_t r = x.rank();
    int64_t b = 0;
    for (bool s : set)
        b += s;
    const int64_t d = r - b;
    bool trailing = b > 0;
    for (int64_t i = 0; i < r; ++i)
        trailing = trailing && (set[static_cast<size_t>(i)] == (i >= d));
    if (x.isFloat() && trailing) {
        int64_t outer = 1, n = 1;
        for (int64_t i = 0; i < r; ++i)
            (i < d ? outer : n) *= x.shape[i];
        Shape shape(x.shape.begin(), x.shape.begin() + d);
        if (keepdims)
            shape.insert(shape.end(), static_cast<size_t>(b), 1);
        FloatBuffer out(outer);
        const float* in = x.floatData.data();
        // Each mean is one sum in order; four run side by side, so that their additions overlap, and the rows
        // are shared with a pool: the values stay the same.
        const auto means = [&](int64_t from, int64_t to) {
            int64_t o = from;
            for (; o + 4 <= to; o += 4) {
                double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                const float* row = in + o * n;
                for (int64_t j = 0; j < n; ++j) {
                    s0 += row[j];
                    s1 += row[n + j];
                    s2 += row[2 * n + j];
                    s3 += row[3 * n + j];
                }
                out[o] = static_cast<float>(s0 / double(n));
                out[o + 1] = static_cast<float>(s1 / double(n));
                out[o + 2] = static_cast<float>(s2 / double(n));
                out[o + 3] = static_cast<float>(s3 / double(n));
            }
            for (; o < to; ++o) {
                double sum = 0;
                for (int64_t j = 0; j < n; ++j)
                    sum += in[o * n + j];
                out[o] = static_cast<float>(n == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / double(n));
            }
        };
        if (n == 0)
            means(0, outer);
        else
            parallelFor(outer, std::max<int64_t>(1, kMinParallelElements / n), means);
        return Tensor::fromFloat(out, shape);
    }
    std::vector<double> acc = accumulate(x, set);
    int64_t count = 1;
    for (int64_t i = 0; i < r; ++i)
        if (set[static_cast<size_t>(i)])
            count *= x.shape[i];
    for (double& v : acc)
        v = count == 0 ? std::numeric_limits<double>::quiet_NaN() : v / double(count);
    return toFloat(acc, resultShape(x, set, keepdims));
}

Tensor opSoftmax(const Tensor& x, int64_t axis)
{
    static const SoftmaxRowFn contiguous = widestBuild<SoftmaxRowFn>(softmaxRowAvx512, softmaxRowAvx2, softmaxRowBaseline);
    return alongAxis(x, axis, "Softmax", [](const float* in, float* out, int64_t n, int64_t st) {
        if (st == 1) {
            contiguous(in, out, n);
            return;
        }
        const double m = rowMax(in, n, st);
        double sum = 0;
        for (int64_t j = 0; j < n; ++j) {
            const double e = std::exp(in[j * st] - m);
            out[j * st] = static_cast<float>(e);
            sum += e;
        }
        const double inv = 1 / sum;
        for (int64_t j = 0; j < n; ++j)
            out[j * st] = static_cast<float>(out[j * st] * inv);
    });
}

Tensor opLogSoftmax(const Tensor& x, int64_t axis)
{
    return alongAxis(x, axis, "LogSoftmax", [](const float* in, float* out, int64_t n, int64_t st) {
        const double m = rowMax(in, n, st);
        double sum = 0;
        for (int64_t j = 0; j < n; ++j)
            sum += std::exp(in[j * st] - m);
        const double l = std::log(sum);
        for (int64_t j = 0; j < n; ++j)
            out[j * st] = static_cast<float>(in[j * st] - (m + l));
    });
}

Tensor opLayerNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, int64_t axis, double epsilon)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "LayerNormalization");
    int64_t outer = 1, n = 1;
    for (int64_t i = 0; i < x.rank(); ++i)
        (i < a ? outer : n) *= x.shape[i];
    if (scale.length() != n || bias.length() != n)
        throw ArgumentError("LayerNormalization: scale and bias need " + std::to_string(n) + " elements, got "
                            + std::to_string(scale.length()) + " and " + std::to_string(bias.length()));
    const FloatBuffer in = x.asFloatList(), sc = scale.asFloatList(), bi = bias.asFloatList();
    FloatBuffer out(x.length());
    for (int64_t o = 0; o < outer; ++o) {
        const float* row = in.data() + o * n;
        double mean = 0;
        for (int64_t k = 0; k < n; ++k)
            mean += row[k];
        mean /= double(n);
        double var = 0;
        for (int64_t k = 0; k < n; ++k)
            var += (row[k] - mean) * (row[k] - mean);
        var /= double(n);
        const double inv = 1 / std::sqrt(var + epsilon);
        for (int64_t k = 0; k < n; ++k)
            out[o * n + k] = static_cast<float>(inv * (row[k] - mean) * sc[k] + bi[k]);
    }
    return Tensor::fromFloat(out, x.shape);
}

}  // namespace onnxi
