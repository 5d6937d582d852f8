#include "onnx_interpreter/kernels/pool_norm_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

namespace {

void needChannelsFirst(const Tensor& x, const char* op)
{
    if (x.rank() < 3)
        throw ArgumentError(std::string(op) + ": input " + shapeToString(x.shape)
                            + " needs [N, C, spatial...] with at least one spatial dim");
}

// One plane of a two-dimensional pooling, with the same window order and sums as the general walk below: the
// taps row by row, each in double, the average over the taps inside the plane (or the whole window).
// out[i] = the larger of out[i] and src[i], for one tap over a stretch of output columns.
inline __attribute__((always_inline)) void maxRowBody(const float* src, float* out, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = src[i] > out[i] ? src[i] : out[i];
}

__attribute__((target("avx512f"))) void maxRowAvx512(const float* src, float* out, int64_t count)
{
    maxRowBody(src, out, count);
}

__attribute__((target("avx2"))) void maxRowAvx2(const float* src, float* out, int64_t count)
{
    maxRowBody(src, out, count);
}

void maxRowBaseline(const float* src, float* out, int64_t count) { maxRowBody(src, out, count); }

using MaxRowFn = void (*)(const float*, float*, int64_t);

// The output columns [from, to) of row oy of a max pooling with unit column steps whose windows lie inside the
// plane across: one tap at a time over the whole stretch, rows of the window outside the plane skipped. The
// largest value does not depend on the order of the taps (a NaN is never taken, and of equal values the first
// in row-major order stays), so these are the values of the window-by-window walk.
void maxStretch(const float* plane, int64_t H, int64_t W, const IntVector& kernel, const IntVector& dilations,
                int64_t y0, int64_t x0, int64_t from, int64_t to, float* out)
{
    static const MaxRowFn maxRow = widestBuild<MaxRowFn>(maxRowAvx512, maxRowAvx2, maxRowBaseline);
    std::fill(out + from, out + to, -std::numeric_limits<float>::infinity());
    for (int64_t i = 0; i < kernel[0]; ++i) {
        const int64_t y = y0 + i * dilations[0];
        if (y < 0 || y >= H)
            continue;
        for (int64_t j = 0; j < kernel[1]; ++j)
            maxRow(plane + y * W + x0 + j * dilations[1] + from, out + from, to - from);
    }
}

void poolPlane2d(const float* plane, const IntVector& in, const IntVector& kernel, const IntVector& strides,
                 const IntVector& dilations, const ResolvedPads& rp, bool countIncludePad, bool max, float* out)
{
    const int64_t H = in[0], W = in[1], kh = kernel[0], kw = kernel[1];
    const double window = static_cast<double>(kh * kw);
    // With unit column steps, the columns whose windows lie inside the plane across: [inside, insideEnd).
    const bool stretches = max && strides[1] == 1;
    const int64_t inside = std::min(rp.out[1], rp.pads[1]);
    const int64_t insideEnd = std::max(inside, std::min(rp.out[1], W - (kw - 1) * dilations[1] + rp.pads[1]));
    for (int64_t oy = 0; oy < rp.out[0]; ++oy)
        for (int64_t ox = 0; ox < rp.out[1]; ++ox) {
            if (stretches && ox == inside && insideEnd > inside) {
                maxStretch(plane, H, W, kernel, dilations, oy * strides[0] - rp.pads[0], -rp.pads[1], inside,
                           insideEnd, out + oy * rp.out[1]);
                ox = insideEnd - 1;
                continue;
            }
            const int64_t y0 = oy * strides[0] - rp.pads[0], x0 = ox * strides[1] - rp.pads[1];
            if (y0 >= 0 && y0 + (kh - 1) * dilations[0] < H && x0 >= 0 && x0 + (kw - 1) * dilations[1] < W) {
                // A window wholly inside the plane: the same values in the same order, without the checks.
                const float* origin = plane + y0 * W + x0;
                float& result = out[oy * rp.out[1] + ox];
                if (max) {
                    float best = -std::numeric_limits<float>::infinity();
                    for (int64_t i = 0; i < kh; ++i)
                        for (int64_t j = 0; j < kw; ++j) {
                            const float v = origin[i * dilations[0] * W + j * dilations[1]];
                            best = v > best ? v : best;
                        }
                    result = best;
                } else {
                    double sum = 0;
                    for (int64_t i = 0; i < kh; ++i)
                        for (int64_t j = 0; j < kw; ++j)
                            sum += origin[i * dilations[0] * W + j * dilations[1]];
                    result = static_cast<float>(sum / window);
                }
                continue;
            }
            double best = -std::numeric_limits<double>::infinity(), sum = 0;
            int64_t count = 0;
            for (int64_t i = 0; i < kh; ++i) {
                const int64_t y = oy * strides[0] + i * dilations[0] - rp.pads[0];
                for (int64_t j = 0; j < kw; ++j) {
                    const int64_t x = ox * strides[1] + j * dilations[1] - rp.pads[1];
                    if (y < 0 || y >= H || x < 0 || x >= W)
                        continue;
                    const double v = plane[y * W + x];
                    if (v > best)
                        best = v;
                    sum += v;
                    ++count;
                }
            }
            const double divisor = countIncludePad ? window : static_cast<double>(std::max<int64_t>(count, 1));
            out[oy * rp.out[1] + ox] = static_cast<float>(max ? best : sum / divisor);
        }
}

Tensor pool(const Tensor& x, const PoolOptions& opt, bool max, const char* op)
{
    needChannelsFirst(x, op);
    const size_t n = static_cast<size_t>(x.rank() - 2);
    auto full = [&](const OptionalInts& v, const char* what) {
        if (!v)
            return IntVector(n, 1);
        if (v->size() != n)
            throw ArgumentError(std::string(op) + ": " + what + " " + shapeToString(*v) + " needs "
                                + std::to_string(n) + " values");
        return *v;
    };
    const IntVector strides = full(opt.strides, "strides"), dilations = full(opt.dilations, "dilations");
    const IntVector in(x.shape.begin() + 2, x.shape.end());
    const ResolvedPads rp = resolvePads(opt.autoPad, dilations, in, opt.kernel, opt.pads, strides, opt.ceilMode, op);
    Shape outShape = {x.shape[0], x.shape[1]};
    outShape.insert(outShape.end(), rp.out.begin(), rp.out.end());
    Tensor out = Tensor::zerosFloat(outShape);
    float* dst = out.floatData.data();
    const FloatBuffer xf = x.asFloatList();
    const int64_t planes = x.shape[0] * x.shape[1], inVolume = shapeProduct(in), outVolume = shapeProduct(rp.out);
    const int64_t kVolume = shapeProduct(opt.kernel);
    // One output plane; pos and kpos are the calling thread's position scratch.
    auto poolPlane = [&](int64_t p, IntVector& pos, IntVector& kpos) {
        const float* plane = xf.data() + p * inVolume;
        if (n == 2) {
            poolPlane2d(plane, in, opt.kernel, strides, dilations, rp, opt.countIncludePad, max, dst + p * outVolume);
            return;
        }
        std::fill(pos.begin(), pos.end(), 0);
        for (int64_t o = 0; o < outVolume; ++o) {
            double best = -std::numeric_limits<double>::infinity(), sum = 0;
            int64_t count = 0;
            std::fill(kpos.begin(), kpos.end(), 0);
            for (int64_t q = 0; q < kVolume; ++q) {
                int64_t offset = 0;
                bool inside = true;
                for (size_t d = 0; d < n && inside; ++d) {
                    const int64_t c = pos[d] * strides[d] + kpos[d] * dilations[d] - rp.pads[d];
                    inside = c >= 0 && c < in[d];
                    offset = offset * in[d] + c;
                }
                if (inside) {
                    const double v = plane[offset];
                    if (v > best)
                        best = v;
                    sum += v;
                    ++count;
                }
                for (size_t d = n; d-- > 0;) {
                    if (++kpos[d] < opt.kernel[d])
                        break;
                    kpos[d] = 0;
                }
            }
            const double divisor = opt.countIncludePad ? static_cast<double>(kVolume) : std::max<int64_t>(count, 1);
            dst[p * outVolume + o] = static_cast<float>(max ? best : sum / divisor);
            for (size_t d = n; d-- > 0;) {
                if (++pos[d] < rp.out[d])
                    break;
                pos[d] = 0;
            }
        }
    };
    // Planes are independent: a pool may take a share of them.
    parallelFor(planes, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(outVolume * kVolume, 1)),
                [&](int64_t from, int64_t to) {
                    IntVector pos(n), kpos(n);
                    for (int64_t p = from; p < to; ++p)
                        poolPlane(p, pos, kpos);
                });
    return out;
}

void needLength(const Tensor& t, int64_t n, const char* what, const char* op)
{
    if (t.length() != n)
        throw ArgumentError(std::string(op) + ": " + what + " has " + std::to_string(t.length())
                            + " values, expected " + std::to_string(n));
}

}  // namespace

Tensor opMaxPool(const Tensor& x, const PoolOptions& options) { return pool(x, options, true, "MaxPool"); }

Tensor opAveragePool(const Tensor& x, const PoolOptions& options) { return pool(x, options, false, "AveragePool"); }

namespace {

// A plane's sum in double over eight interleaved partial sums, added in lane order at the end: the partial sums
// vectorise where one running sum waits on each addition. Each float is exact in double, so the rounding differs
// from a single running sum only far below float precision.
double planeSum(const float* plane, int64_t n)
{
    constexpr int kLanes = 8;
    double lanes[kLanes] = {};
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
            lanes[l] += plane[i + l];
    double sum = 0;
    for (double lane : lanes)
        sum += lane;
    for (; i < n; ++i)
        sum += plane[i];
    return sum;
}

}  // namespace

Tensor opGlobalPool(const Tensor& x, bool max)
{
    needChannelsFirst(x, max ? "GlobalMaxPool" : "GlobalAveragePool");
    Shape outShape(x.shape.size(), 1);
    outShape[0] = x.shape[0];
    outShape[1] = x.shape[1];
    const int64_t planes = x.shape[0] * x.shape[1];
    const int64_t s = shapeProduct(Shape(x.shape.begin() + 2, x.shape.end()));
    const FloatBuffer xf = x.asFloatList();
    Tensor out = Tensor::zerosFloat(outShape);
    const float* in = xf.data();
    float* dst = out.floatData.data();
    // Planes are independent: a pool may take a share of them.
    parallelFor(planes, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(s, 1)),
                [&](int64_t from, int64_t to) {
                    for (int64_t p = from; p < to; ++p) {
                        const float* plane = in + p * s;
                        if (max) {
                            double best = -std::numeric_limits<double>::infinity();
                            for (int64_t i = 0; i < s; ++i)
                                if (const double v = plane[i]; v > best)
                                    best = v;
                            dst[p] = static_cast<float>(best);
                        } else {
                            dst[p] = static_cast<float>(planeSum(plane, s) / static_cast<double>(s));
                        }
                    }
                });
    return out;
}

Tensor opBatchNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, const Tensor& mean,
                            const Tensor& variance, double epsilon)
{
    if (x.rank() < 2)
        throw ArgumentError("BatchNormalization: input " + shapeToString(x.shape) + " needs rank 2 or more");
    const int64_t C = x.shape[1];
    for (auto [t, what] : {std::pair{&scale, "scale"}, {&bias, "bias"}, {&mean, "mean"}, {&variance, "variance"}})
        needLength(*t, C, what, "BatchNormalization");
    const int64_t s = x.length() / std::max<int64_t>(x.shape[0] * C, 1);
    const FloatBuffer xf = x.asFloatList();
    Tensor out = Tensor::fromFloat(FloatBuffer::uninitialized(xf.size()), x.shape);  // every value is written
    std::vector<float> as(static_cast<size_t>(C)), bs(static_cast<size_t>(C));
    for (int64_t c = 0; c < C; ++c) {
        as[static_cast<size_t>(c)] = static_cast<float>(scale.getD(c) / std::sqrt(variance.getD(c) + epsilon));
        const double a = as[static_cast<size_t>(c)];
        bs[static_cast<size_t>(c)] = static_cast<float>(bias.getD(c) - mean.getD(c) * a);
    }
    const float* in = xf.data();
    float* dst = out.floatData.data();
    // Planes are independent: a pool may take a share of them.
    parallelFor(x.shape[0] * C, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(s, 1)),
                [&](int64_t from, int64_t to) {
                    for (int64_t p = from; p < to; ++p) {
                        const double a = as[static_cast<size_t>(p % C)], b = bs[static_cast<size_t>(p % C)];
                        for (int64_t i = p * s; i < (p + 1) * s; ++i)
                            dst[i] = static_cast<float>(static_cast<double>(in[i]) * a + b);
                    }
                });
    return out;
}

Tensor opGroupNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, int64_t groups,
                            double epsilon)
{
    if (x.rank() < 2)
        throw ArgumentError("GroupNormalization: input " + shapeToString(x.shape) + " needs rank 2 or more");
    const int64_t C = x.shape[1];
    if (groups < 1 || C % groups != 0)
        throw ArgumentError("GroupNormalization: num_groups=" + std::to_string(groups)
                            + " does not divide channels=" + std::to_string(C));
    const bool perGroup = scale.length() == groups && groups != C;
    if (!perGroup && scale.length() != C)
        throw ArgumentError("GroupNormalization scale length " + std::to_string(scale.length())
                            + " matches neither num_groups=" + std::to_string(groups) + " nor channels="
                            + std::to_string(C));
    needLength(bias, scale.length(), "bias", "GroupNormalization");
    const int64_t cg = C / groups;
    const int64_t s = shapeProduct(Shape(x.shape.begin() + 2, x.shape.end()));
    const int64_t block = cg * s;
    const FloatBuffer xf = x.asFloatList();
    Tensor out = Tensor::zerosFloat(x.shape);
    for (int64_t n = 0; n < x.shape[0]; ++n)
        for (int64_t g = 0; g < groups; ++g) {
            const int64_t base = (n * C + g * cg) * s;
            double sum = 0;
            for (int64_t i = 0; i < block; ++i)
                sum += xf[base + i];
            const double mean = block ? sum / static_cast<double>(block) : 0.0;
            double sq = 0;
            for (int64_t i = 0; i < block; ++i)
                sq += (xf[base + i] - mean) * (xf[base + i] - mean);
            const double var = block ? sq / static_cast<double>(block) : 0.0;
            for (int64_t c = 0; c < cg; ++c) {
                const int64_t param = perGroup ? g : g * cg + c;
                const double k = scale.getD(param) / std::sqrt(var + epsilon);
                const double shift = bias.getD(param) - mean * k;
                for (int64_t i = 0; i < s; ++i) {
                    const int64_t at = base + c * s + i;
                    out.floatData[at] = static_cast<float>(xf[at] * k + shift);
                }
            }
        }
    return out;
}

Tensor opInstanceNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, double epsilon)
{
    if (x.rank() < 2)
        throw ArgumentError("InstanceNormalization: input " + shapeToString(x.shape) + " needs rank 2 or more");
    return opGroupNormalization(x, scale, bias, x.shape[1], epsilon);
}

}  // namespace onnxi
