#include "onnx_interpreter/kernels/quant_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "onnx_interpreter/kernels/activation_ops.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"

namespace onnxi {

namespace {

// Round half to even at a quantisation step; a value without an integer fails the node.
int64_t quantRound(double v, const char* op)
{
    if (!std::isfinite(v) || std::fabs(v) > 9.0e18)
        throw ArgumentError(std::string(op) + ": the value " + std::to_string(v) + " cannot be rounded to an integer");
    return roundEven(v);
}

int64_t saturate(int64_t q, QuantRange r) { return std::clamp(q, r.qmin, r.qmax); }

// The scale (and zero point) index of each flat element: one value per tensor, or one per index along an axis.
struct AxisIndex {
    int64_t inner = 1, dim = 1;
    bool perAxis = false;

    AxisIndex(const Tensor& x, const Tensor& scale, const std::optional<Tensor>& zeroPoint, int64_t axis, const char* op)
    {
        const std::string name(op);
        if (scale.length() == 0)
            throw ArgumentError(name + ": the scale holds no value");
        if (zeroPoint && zeroPoint->length() == 0)
            throw ArgumentError(name + ": the zero point holds no value");
        if (scale.length() < 2)
            return;
        perAxis = true;
        const int64_t rank = x.rank();
        const int64_t a = axis < 0 ? axis + rank : axis;
        if (a < 0 || a >= rank)
            throw ArgumentError(name + ": axis " + std::to_string(axis) + " outside the rank " + std::to_string(rank)
                                + " of " + shapeToString(x.shape));
        dim = x.shape[a];
        if (scale.length() != dim || (zeroPoint && zeroPoint->length() != dim))
            throw ArgumentError(name + ": per-axis scale of " + std::to_string(scale.length()) + " values"
                                + (zeroPoint ? " and zero point of " + std::to_string(zeroPoint->length()) : "")
                                + " for axis " + std::to_string(axis) + " of length " + std::to_string(dim));
        for (int64_t d = a + 1; d < rank; ++d)
            inner *= x.shape[d];
    }

    int64_t operator()(int64_t i) const { return perAxis && inner > 0 ? (i / inner) % dim : 0; }
};

void rejectFloat(const Tensor& t, const char* op, const char* what)
{
    if (t.isFloat())
        throw ArgumentError(std::string(op) + ": " + what + " must be an integer tensor, got float32");
}

struct ZeroPoints {
    std::vector<int64_t> values;
    bool perIndex = false;
    int64_t at(int64_t i) const { return values.empty() ? 0 : values[perIndex ? i : 0]; }
};

ZeroPoints matmulZeroPoint(const std::optional<Tensor>& zp, int64_t count)
{
    ZeroPoints z;
    if (!zp)
        return z;
    const int64_t n = zp->length();
    if (n != 1 && n != count)
        throw ArgumentError("MatMulInteger: zero points must be scalar, per-row [M] for A or per-column [N] for B");
    const Int64Buffer v = zp->asIntList();
    z.values.assign(v.begin(), v.end());
    z.perIndex = n == count && count != 1;
    return z;
}

struct ConvAttrs {
    IntVector strides, pads, dilations;
};

ConvAttrs convAttrs(const QuantConvOptions& o, const char* op)
{
    auto full = [&](const OptionalInts& v, IntVector fallback, const char* what, int64_t minimum) {
        if (!v)
            return fallback;
        if (v->size() != fallback.size())
            throw ArgumentError(std::string(op) + ": " + what + " " + shapeToString(*v) + " need "
                                + std::to_string(fallback.size()) + " values");
        for (int64_t e : *v)
            if (e < minimum)
                throw ArgumentError(std::string(op) + ": " + what + " " + shapeToString(*v) + " must be at least "
                                    + std::to_string(minimum));
        return *v;
    };
    return {full(o.strides, {1, 1}, "strides", 1), full(o.pads, {0, 0, 0, 0}, "pads", 0),
            full(o.dilations, {1, 1}, "dilations", 1)};
}

// The int64 accumulators [N, M, oH, oW] of a zero-point-corrected integer convolution.
Tensor convIntAcc(const Tensor& x, const Tensor& w, int64_t xZero, const std::vector<int64_t>& wZero,
                  const ConvAttrs& a, int64_t group, const char* op)
{
    const std::string name(op);
    if (x.rank() != 4 || w.rank() != 4)
        throw ArgumentError(name + ": input " + shapeToString(x.shape) + " and weight " + shapeToString(w.shape)
                            + " must both have rank 4");
    const int64_t N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    const int64_t M = w.shape[0], Cg = w.shape[1], kH = w.shape[2], kW = w.shape[3];
    if (group < 1 || Cg * group != C || M % group != 0)
        throw ArgumentError(name + ": input channels " + std::to_string(C) + " and weight " + shapeToString(w.shape)
                            + " do not match group " + std::to_string(group));
    const IntVector out = convOutSpatial(x.shape, w.shape, a.strides, a.pads, a.dilations);
    if (out[0] < 0 || out[1] < 0)
        throw ArgumentError(name + ": kernel " + shapeToString(w.shape) + " does not fit input " + shapeToString(x.shape));
    const int64_t oH = out[0], oW = out[1], Mg = M / group;
    Tensor acc = Tensor::zerosInt64({N, M, oH, oW});
    const Int64Buffer xv = x.intData(), wv = w.intData();
    int64_t* dst = acc.int64Data.data();
    for (int64_t n = 0; n < N; ++n)
        for (int64_t m = 0; m < M; ++m) {
            const int64_t g = m / Mg;
            for (int64_t oy = 0; oy < oH; ++oy)
                for (int64_t ox = 0; ox < oW; ++ox) {
                    int64_t sum = 0;
                    for (int64_t ci = 0; ci < Cg; ++ci) {
                        const int64_t* plane = xv.data() + (n * C + g * Cg + ci) * H * W;
                        const int64_t* k = wv.data() + (m * Cg + ci) * kH * kW;
                        for (int64_t ky = 0; ky < kH; ++ky) {
                            const int64_t iy = a.strides[0] * oy + a.dilations[0] * ky - a.pads[0];
                            if (iy < 0 || iy >= H)
                                continue;
                            for (int64_t kx = 0; kx < kW; ++kx) {
                                const int64_t ix = a.strides[1] * ox + a.dilations[1] * kx - a.pads[1];
                                if (ix >= 0 && ix < W)
                                    sum += (plane[iy * W + ix] - xZero) * (k[ky * kW + kx] - wZero[m]);
                            }
                        }
                    }
                    *dst++ = sum;
                }
        }
    return acc;
}

std::vector<int64_t> perChannel(const std::optional<Tensor>& t, int64_t m, const char* message)
{
    std::vector<int64_t> v(static_cast<size_t>(m), 0);
    if (!t)
        return v;
    if (t->length() != 1 && t->length() != m)
        throw UnsupportedError(message);
    for (int64_t i = 0; i < m; ++i)
        v[i] = t->getI(t->length() == 1 ? 0 : i);
    return v;
}

int64_t firstInt(const std::optional<Tensor>& t) { return t && t->length() > 0 ? t->getI(0) : 0; }

}  // namespace

Tensor opQuantizeLinear(const Tensor& x, const Tensor& scale, const std::optional<Tensor>& zeroPoint, int64_t axis,
                        QuantRange range)
{
    const AxisIndex index(x, scale, zeroPoint, axis, "QuantizeLinear");
    const int64_t n = x.length();
    std::vector<int64_t> q(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const int64_t c = index(i);
        const int64_t zp = zeroPoint ? zeroPoint->getI(c) : 0;
        // A float32 input is divided in float32, as ONNX Runtime does; that decides the ties.
        const double v = x.getD(i) / scale.getD(c);
        q[i] = saturate(quantRound(x.isFloat() ? static_cast<float>(v) : v, "QuantizeLinear") + zp, range);
    }
    if (range.qmin < 0) {
        Int8Buffer out(n);
        std::transform(q.begin(), q.end(), out.begin(), [](int64_t v) { return static_cast<int8_t>(v); });
        return Tensor::fromInt8(out, x.shape);
    }
    Uint8Buffer out(n);
    std::transform(q.begin(), q.end(), out.begin(), [](int64_t v) { return static_cast<uint8_t>(v); });
    return Tensor::fromUint8(out, x.shape);
}

Tensor opDequantizeLinear(const Tensor& x, const Tensor& scale, const std::optional<Tensor>& zeroPoint, int64_t axis)
{
    rejectFloat(x, "DequantizeLinear", "x");
    const AxisIndex index(x, scale, zeroPoint, axis, "DequantizeLinear");
    FloatBuffer out(x.length());
    for (int64_t i = 0; i < x.length(); ++i) {
        const int64_t c = index(i);
        const double zp = zeroPoint ? zeroPoint->getD(c) : 0.0;
        out[i] = static_cast<float>((x.getD(i) - zp) * scale.getD(c));
    }
    return Tensor::fromFloat(out, x.shape);
}

std::vector<Tensor> opDynamicQuantizeLinear(const Tensor& x)
{
    const FloatBuffer xf = x.asFloatList();
    double hi = 0, lo = 0;
    for (float v : xf) {
        if (v > hi)
            hi = v;
        if (v < lo)
            lo = v;
    }
    const auto scale = static_cast<float>((hi - lo) / 255.0);
    auto clamp255 = [](double v) { return v < 0 ? 0.0 : (!(v <= 255) ? 255.0 : v); };
    Uint8Buffer y(x.length());
    int64_t zeroPoint = 0;
    if (scale != 0) {
        zeroPoint = quantRound(clamp255(static_cast<float>(-lo / scale)), "DynamicQuantizeLinear");
        for (int64_t i = 0; i < x.length(); ++i) {
            const int64_t q = quantRound(static_cast<float>(xf[i] / static_cast<double>(scale)), "DynamicQuantizeLinear");
            y[i] = static_cast<uint8_t>(std::clamp<int64_t>(q + zeroPoint, 0, 255));
        }
    }
    return {Tensor::fromUint8(y, x.shape), Tensor::scalarFloat(scale), Tensor::scalarInt(zeroPoint)};
}

Tensor opMatMulInteger(const Tensor& a, const Tensor& b, const std::optional<Tensor>& aZeroPoint,
                       const std::optional<Tensor>& bZeroPoint)
{
    if (a.rank() < 2 || b.rank() < 2)
        throw ArgumentError("MatMulInteger: A " + shapeToString(a.shape) + " and B " + shapeToString(b.shape)
                            + " need rank 2 or more");
    rejectFloat(a, "MatMulInteger", "A");
    rejectFloat(b, "MatMulInteger", "B");
    const int64_t M = a.shape[a.rank() - 2], K = a.shape.back(), N = b.shape.back();
    if (b.shape[b.rank() - 2] != K)
        throw ArgumentError("MatMulInteger: A " + shapeToString(a.shape) + " and B " + shapeToString(b.shape)
                            + " have different inner dims");
    const ZeroPoints azp = matmulZeroPoint(aZeroPoint, M), bzp = matmulZeroPoint(bZeroPoint, N);
    if (M * K == 0 || K * N == 0)
        throw ArgumentError("MatMulInteger: empty matrices A " + shapeToString(a.shape) + " and B "
                            + shapeToString(b.shape));
    const int64_t bA = a.length() / (M * K), bB = b.length() / (K * N);
    if (bA != bB && bA != 1 && bB != 1)
        throw ArgumentError("MatMulInteger: batch counts " + std::to_string(bA) + " and " + std::to_string(bB)
                            + " do not broadcast");
    // An empty batch on either side gives an empty product; the other side is never read.
    const bool empty = bA == 0 || bB == 0;
    const int64_t batches = empty ? 0 : std::max(bA, bB);
    const bool batchOfB = empty ? bB == 0 : bB > bA;
    Shape shape = batchOfB ? Shape(b.shape.begin(), b.shape.end() - 2) : Shape(a.shape.begin(), a.shape.end() - 2);
    shape.push_back(M);
    shape.push_back(N);
    Tensor out = Tensor::zerosInt64(shape);
    const Int64Buffer av = a.intData(), bv = b.intData();
    for (int64_t i = 0; i < batches; ++i) {
        const int64_t* ab = av.data() + (bA == 1 ? 0 : i) * M * K;
        const int64_t* bb = bv.data() + (bB == 1 ? 0 : i) * K * N;
        int64_t* ob = out.int64Data.data() + i * M * N;
        for (int64_t r = 0; r < M; ++r) {
            const int64_t zr = azp.at(r);
            for (int64_t k = 0; k < K; ++k) {
                const int64_t av_ = ab[r * K + k];
                if (av_ == zr)
                    continue;
                for (int64_t n = 0; n < N; ++n)
                    ob[r * N + n] += (bb[k * N + n] - bzp.at(n)) * (av_ - zr);
            }
        }
    }
    return out;
}

Tensor opQLinearMatMul(const Tensor& a, const Tensor& aScale, const std::optional<Tensor>& aZeroPoint, const Tensor& b,
                       const Tensor& bScale, const std::optional<Tensor>& bZeroPoint, const Tensor& yScale,
                       const std::optional<Tensor>& yZeroPoint, QuantRange range)
{
    if (aScale.length() != 1 || bScale.length() != 1 || yScale.length() != 1)
        throw UnsupportedError("QLinearMatMul: only per-tensor scales supported");
    Tensor acc = opMatMulInteger(a, b, aZeroPoint, bZeroPoint);
    const float m = static_cast<float>(static_cast<float>(aScale.getD(0) * bScale.getD(0)) / yScale.getD(0));
    const int64_t zp = firstInt(yZeroPoint);
    for (int64_t& v : acc.int64Data)
        v = saturate(quantRound(static_cast<float>(static_cast<double>(v) * m), "QLinearMatMul") + zp, range);
    return acc;
}

IntVector convOutSpatial(const Shape& x, const Shape& w, const IntVector& strides, const IntVector& pads,
                         const IntVector& dilations)
{
    IntVector out(2);
    for (size_t a = 0; a < 2; ++a)
        out[a] = (x[2 + a] + pads[a] + pads[a + 2] - (w[2 + a] - 1) * dilations[a] - 1) / strides[a] + 1;
    return out;
}

Tensor opConvInteger(const Tensor& x, const Tensor& w, const std::optional<Tensor>& xZeroPoint,
                     const std::optional<Tensor>& wZeroPoint, const QuantConvOptions& options)
{
    rejectFloat(x, "ConvInteger", "x");
    rejectFloat(w, "ConvInteger", "w");
    if (x.rank() == 3 && w.rank() == 3) {
        auto first = [](const OptionalInts& v) -> OptionalInts {
            if (!v)
                return std::nullopt;
            if (v->empty())
                throw ArgumentError("ConvInteger: empty attribute list for a 1-D convolution");
            return IntVector{1, (*v)[0]};
        };
        QuantConvOptions o{first(options.dilations), options.group, std::nullopt, first(options.strides)};
        if (options.pads) {
            if (options.pads->size() != 2)
                throw ArgumentError("ConvInteger: pads " + shapeToString(*options.pads)
                                    + " need 2 values for a 1-D convolution");
            o.pads = IntVector{0, (*options.pads)[0], 0, (*options.pads)[1]};
        }
        Tensor x4 = x, w4 = w;
        x4.shape = {x.shape[0], x.shape[1], 1, x.shape[2]};
        w4.shape = {w.shape[0], w.shape[1], 1, w.shape[2]};
        Tensor y = opConvInteger(x4, w4, xZeroPoint, wZeroPoint, o);
        y.shape = {y.shape[0], y.shape[1], y.shape[3]};
        return y;
    }
    if (w.rank() != 4)
        throw ArgumentError("ConvInteger: weight " + shapeToString(w.shape) + " must have rank 4");
    const std::vector<int64_t> wzp =
        perChannel(wZeroPoint, w.shape[0], "ConvInteger: weight zero point must be scalar or per-output-channel");
    return convIntAcc(x, w, firstInt(xZeroPoint), wzp, convAttrs(options, "ConvInteger"), options.group, "ConvInteger");
}

Tensor opQLinearConv(const Tensor& x, const Tensor& xScale, const std::optional<Tensor>& xZeroPoint, const Tensor& w,
                     const Tensor& wScale, const std::optional<Tensor>& wZeroPoint, const Tensor& yScale,
                     const std::optional<Tensor>& yZeroPoint, const std::optional<Tensor>& bias,
                     const QuantConvOptions& options, QuantRange range)
{
    rejectFloat(x, "QLinearConv", "x");
    rejectFloat(w, "QLinearConv", "w");
    if (w.rank() != 4)
        throw ArgumentError("QLinearConv: weight " + shapeToString(w.shape) + " must have rank 4");
    const int64_t M = w.shape[0];
    const std::vector<int64_t> wzp =
        perChannel(wZeroPoint, M, "QLinearConv: weight zero point must be scalar or per-output-channel");
    if (wScale.length() != 1 && wScale.length() != M)
        throw ArgumentError("QLinearConv: " + std::to_string(wScale.length()) + " weight scales for " + std::to_string(M)
                            + " output channels");
    if (bias && bias->length() != M)
        throw ArgumentError("QLinearConv: bias of " + std::to_string(bias->length()) + " values for "
                            + std::to_string(M) + " output channels");
    if (xScale.length() == 0 || yScale.length() == 0)
        throw ArgumentError("QLinearConv: x_scale and y_scale need a value");
    Tensor acc = convIntAcc(x, w, firstInt(xZeroPoint), wzp, convAttrs(options, "QLinearConv"), options.group,
                            "QLinearConv");
    const double xs = xScale.getD(0), ys = yScale.getD(0);
    const int64_t zp = firstInt(yZeroPoint);
    const int64_t plane = acc.shape[2] * acc.shape[3];
    for (int64_t i = 0; i < acc.length(); ++i) {
        const int64_t m = (i / plane) % M;
        const double b = bias ? static_cast<double>(bias->getI(m)) : 0.0;
        const double v = (b + static_cast<double>(acc.int64Data[i]))
                         * (wScale.getD(wScale.length() == 1 ? 0 : m) * xs / ys);
        acc.int64Data[i] = saturate(quantRound(v, "QLinearConv") + zp, range);
    }
    return acc;
}

Tensor opMatMulNBits(const Tensor& a, const Tensor& b, const Tensor& scales, const std::optional<Tensor>& zeroPoints,
                     int64_t k, int64_t n, int64_t blockSize, int64_t bits)
{
    if (bits != 4)
        throw UnsupportedError("MatMulNBits: only bits=4 supported, got " + std::to_string(bits));
    if (blockSize < 2 || blockSize % 2 != 0)
        throw ArgumentError("MatMulNBits: block_size " + std::to_string(blockSize) + " must be a positive even number");
    if (k < 1 || n < 1)
        throw ArgumentError("MatMulNBits: K " + std::to_string(k) + " and N " + std::to_string(n) + " must be positive");
    checkedCount({k, n}, "MatMulNBits weight");
    const int64_t nBlocks = (blockSize + k - 1) / blockSize, blob = blockSize / 2;
    if (b.isFloat())
        throw ArgumentError("MatMulNBits: B must hold packed bytes, got float32");
    if (b.length() < n * nBlocks * blob)
        throw ArgumentError("MatMulNBits: B of " + std::to_string(b.length()) + " bytes for N " + std::to_string(n)
                            + " x " + std::to_string(nBlocks) + " blocks of " + std::to_string(blob));
    if (scales.length() < n * nBlocks)
        throw ArgumentError("MatMulNBits: " + std::to_string(scales.length()) + " scales for "
                            + std::to_string(n * nBlocks) + " blocks");
    // Zero points are packed two per byte, each column starting on a fresh byte (the layout models store).
    const int64_t zpBytesPerColumn = (nBlocks + 1) / 2;
    if (zeroPoints) {
        if (zeroPoints->dtype != DType::uint8)
            throw UnsupportedError("MatMulNBits: only packed uint8 zero points supported, got "
                                   + std::string(dtypeName(zeroPoints->dtype)));
        if (zeroPoints->length() < n * zpBytesPerColumn)
            throw ArgumentError("MatMulNBits: " + std::to_string(zeroPoints->length()) + " zero-point bytes for N "
                                + std::to_string(n) + " x " + std::to_string(nBlocks) + " blocks");
    }
    if (a.rank() < 1 || a.shape.back() != k)
        throw ArgumentError("MatMulNBits: A " + shapeToString(a.shape) + " must end in K " + std::to_string(k));
    const Int64Buffer bytes = b.intData();
    const FloatBuffer sc = scales.asFloatList();
    std::vector<float> weight(static_cast<size_t>(k * n));
    for (int64_t col = 0; col < n; ++col)
        for (int64_t blk = 0; blk < nBlocks; ++blk) {
            int64_t zp = 8;
            if (zeroPoints) {
                const uint8_t byte = zeroPoints->uint8Data[col * zpBytesPerColumn + blk / 2];
                zp = blk % 2 == 0 ? byte & 0x0f : byte >> 4;
            }
            const double s = sc[col * nBlocks + blk];
            for (int64_t e = 0; e < blockSize && blk * blockSize + e < k; ++e) {
                const auto byte = static_cast<uint8_t>(bytes[col * nBlocks * blob + blk * blob + e / 2]);
                const int64_t q = e % 2 == 0 ? byte & 0x0f : byte >> 4;
                weight[static_cast<size_t>((blk * blockSize + e) * n + col)] = static_cast<float>((q - zp) * s);
            }
        }
    const int64_t m = a.length() / k;
    Shape shape(a.shape.begin(), a.shape.end() - 1);
    shape.push_back(n);
    Tensor out = Tensor::zerosFloat(shape);
    const FloatBuffer af = a.asFloatList();
    matmulKernel(af.data(), 0, weight.data(), 0, out.floatData.data(), 0, m, k, n);
    return out;
}

}  // namespace onnxi
