#include "onnx_interpreter/kernels/resample_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

namespace {

double sourceCoord(int64_t o, int64_t in, int64_t out, const std::string& mode, double scale)
{
    if (mode == "align_corners")
        return out == 1 ? 0.0 : static_cast<double>(o) * static_cast<double>(in - 1) / static_cast<double>(out - 1);
    if (mode == "asymmetric")
        return static_cast<double>(o) / scale;
    if (mode == "pytorch_half_pixel")
        return out < 2 ? 0.0 : (static_cast<double>(o) + 0.5) / scale - 0.5;
    return (static_cast<double>(o) + 0.5) / scale - 0.5;
}

double nearest(double v, const std::string& mode)
{
    if (mode == "floor")
        return std::floor(v);
    if (mode == "ceil")
        return std::ceil(v);
    const double f = std::floor(v);
    if (v - f == 0.5)
        return mode == "round_prefer_ceil" ? f + 1 : f;
    return std::round(v);
}

int64_t clampIndex(double v, int64_t n)
{
    if (!(v > 0))  // NaN and negatives go to the first index
        return 0;
    return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<int64_t>(v);
}

// Source index and weight pairs of one output axis, computed once per axis.
struct AxisTaps {
    std::vector<int64_t> lo, hi;
    std::vector<double> frac;
};

AxisTaps axisTaps(int64_t in, int64_t out, const std::string& coordMode, double scale, const std::string& mode,
                  const std::string& nearestMode)
{
    AxisTaps t;
    for (int64_t o = 0; o < out; ++o) {
        const double s = sourceCoord(o, in, out, coordMode, scale);
        if (mode == "nearest") {
            t.lo.push_back(clampIndex(nearest(s, nearestMode), in));
            t.hi.push_back(t.lo.back());
            t.frac.push_back(0.0);
        } else {
            const double f = std::floor(s);
            t.lo.push_back(clampIndex(f, in));
            t.hi.push_back(clampIndex(f + 1, in));
            t.frac.push_back(s - f);
        }
    }
    return t;
}

void checkRank4(const Tensor& t, const char* what, const char* op)
{
    if (t.rank() != 4)
        throw ArgumentError(std::string(op) + ": " + what + " " + shapeToString(t.shape) + " must have rank 4");
}

}  // namespace

Tensor opResize(const Tensor& x, const std::string& coordinateMode, const std::string& mode,
                const std::string& nearestMode, const std::optional<std::vector<double>>& scales,
                const std::optional<std::vector<int64_t>>& sizes, const char* op)
{
    const std::string name(op);
    if (x.rank() != 3 && x.rank() != 4)
        throw UnsupportedError(name + ": only [N, C, L] and [N, C, H, W] inputs supported, got "
                               + shapeToString(x.shape));
    if (x.rank() == 3) {
        Tensor x4 = x;
        x4.shape = {x.shape[0], x.shape[1], 1, x.shape[2]};
        std::optional<std::vector<double>> s4;
        std::optional<std::vector<int64_t>> z4;
        if (scales && scales->size() == 3)
            s4 = std::vector<double>{(*scales)[0], (*scales)[1], 1.0, (*scales)[2]};
        else
            s4 = scales;
        if (sizes && sizes->size() == 3)
            z4 = std::vector<int64_t>{(*sizes)[0], (*sizes)[1], 1, (*sizes)[2]};
        else
            z4 = sizes;
        Tensor y = opResize(x4, coordinateMode, mode, nearestMode, s4, z4, op);
        y.shape = {y.shape[0], y.shape[1], y.shape[3]};
        return y;
    }
    const int64_t N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    int64_t outH = 0, outW = 0;
    double scaleH = 0, scaleW = 0;
    if (sizes) {
        if (sizes->size() != 4)
            throw ArgumentError(name + ": sizes " + shapeToString(*sizes) + " need one value per input dim of "
                                + shapeToString(x.shape));
        if ((*sizes)[0] != N || (*sizes)[1] != C)
            throw UnsupportedError(name + ": resizing the batch or channel dim not supported (sizes "
                                   + shapeToString(*sizes) + ")");
        outH = (*sizes)[2];
        outW = (*sizes)[3];
        if (outH < 0 || outW < 0)
            throw ArgumentError(name + ": negative sizes " + shapeToString(*sizes));
        scaleH = static_cast<double>(outH) / static_cast<double>(H);
        scaleW = static_cast<double>(outW) / static_cast<double>(W);
    } else if (scales) {
        if (scales->size() != 4)
            throw ArgumentError(name + ": " + std::to_string(scales->size()) + " scales for an input of rank 4");
        if ((*scales)[0] != 1.0 || (*scales)[1] != 1.0)
            throw UnsupportedError(name + ": resizing the batch or channel dim not supported");
        scaleH = (*scales)[2];
        scaleW = (*scales)[3];
        if (!(scaleH > 0) || !(scaleW > 0))
            throw ArgumentError(name + ": scales must be positive, got " + std::to_string(scaleH) + " and "
                                + std::to_string(scaleW));
        const double h = std::floor(static_cast<double>(H) * scaleH), w = std::floor(static_cast<double>(W) * scaleW);
        if (h > static_cast<double>(kMaxElements) || w > static_cast<double>(kMaxElements))
            throw ArgumentError(name + ": output of " + std::to_string(h) + " x " + std::to_string(w) + " is too large");
        outH = static_cast<int64_t>(h);
        outW = static_cast<int64_t>(w);
    } else {
        throw ArgumentError(name + ": neither scales nor sizes given");
    }
    Tensor out = Tensor::zerosFloat({N, C, outH, outW});
    if (out.length() == 0)
        return out;
    if (H == 0 || W == 0)
        throw ArgumentError(name + ": cannot resize an empty plane " + shapeToString(x.shape) + " to "
                            + shapeToString(out.shape));
    const AxisTaps ty = axisTaps(H, outH, coordinateMode, scaleH, mode, nearestMode);
    const AxisTaps tx = axisTaps(W, outW, coordinateMode, scaleW, mode, nearestMode);
    const FloatBuffer xf = x.asFloatList();
    const bool nearestMode_ = mode == "nearest";
    // Planes are independent: a pool may take a share of them.
    parallelFor(N * C, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(outH * outW, 1)),
                [&](int64_t from, int64_t to) {
                    for (int64_t p = from; p < to; ++p) {
                        const float* src = xf.data() + p * H * W;
                        float* dst = out.floatData.data() + p * outH * outW;
                        for (int64_t y = 0; y < outH; ++y) {
                            const float* r0 = src + ty.lo[y] * W;
                            const float* r1 = src + ty.hi[y] * W;
                            const double fy = ty.frac[y];
                            for (int64_t c = 0; c < outW; ++c) {
                                if (nearestMode_) {
                                    dst[y * outW + c] = r0[tx.lo[c]];
                                    continue;
                                }
                                const double fx = tx.frac[c];
                                const double top = r0[tx.lo[c]] * (1 - fx) + r0[tx.hi[c]] * fx;
                                const double bottom = r1[tx.lo[c]] * (1 - fx) + r1[tx.hi[c]] * fx;
                                dst[y * outW + c] = static_cast<float>(top * (1 - fy) + bottom * fy);
                            }
                        }
                    }
                });
    return out;
}

Tensor opRoiAlign(const Tensor& x, const Tensor& rois, const Tensor& batchIndices, const RoiAlignOptions& o)
{
    checkRank4(x, "input", "RoiAlign");
    if (rois.rank() != 2 || rois.shape[1] != 4)
        throw ArgumentError("RoiAlign: rois " + shapeToString(rois.shape) + " must be [R, 4]");
    const int64_t R = rois.shape[0], N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    if (batchIndices.length() != R)
        throw ArgumentError("RoiAlign: " + std::to_string(batchIndices.length()) + " batch indices for "
                            + std::to_string(R) + " regions");
    if (o.outputHeight < 1 || o.outputWidth < 1)
        throw ArgumentError("RoiAlign: output size " + std::to_string(o.outputHeight) + " x "
                            + std::to_string(o.outputWidth) + " must be at least 1 x 1");
    Tensor out = Tensor::zerosFloat({R, C, o.outputHeight, o.outputWidth});
    const FloatBuffer xf = x.asFloatList();
    const double offset = o.halfPixel ? 0.5 : 0.0;
    for (int64_t r = 0; r < R; ++r) {
        const int64_t b = batchIndices.getI(r);
        if (b < 0 || b >= N)
            throw ArgumentError("RoiAlign: batch index " + std::to_string(b) + " outside 0.." + std::to_string(N - 1));
        const double startW = rois.getD(r * 4) * o.spatialScale - offset;
        const double startH = rois.getD(r * 4 + 1) * o.spatialScale - offset;
        double roiW = rois.getD(r * 4 + 2) * o.spatialScale - offset - startW;
        double roiH = rois.getD(r * 4 + 3) * o.spatialScale - offset - startH;
        if (!o.halfPixel) {
            roiW = std::max(roiW, 1.0);
            roiH = std::max(roiH, 1.0);
        }
        const double binH = roiH / static_cast<double>(o.outputHeight);
        const double binW = roiW / static_cast<double>(o.outputWidth);
        auto samples = [&](double roi, int64_t bins) -> int64_t {
            if (o.samplingRatio > 0)
                return o.samplingRatio;
            const double n = std::ceil(roi / static_cast<double>(bins));
            return n >= 1 ? (n > 1e6 ? throw ArgumentError("RoiAlign: region too large") : static_cast<int64_t>(n)) : 1;
        };
        const int64_t gh = samples(roiH, o.outputHeight), gw = samples(roiW, o.outputWidth);
        for (int64_t c = 0; c < C; ++c) {
            const float* plane = xf.data() + (b * C + c) * H * W;
            auto bilinear = [&](double y, double xx) -> double {
                if (y < -1 || y > static_cast<double>(H) || xx < -1 || xx > static_cast<double>(W) || H == 0 || W == 0)
                    return 0.0;
                y = std::clamp(y, 0.0, static_cast<double>(H - 1));
                xx = std::clamp(xx, 0.0, static_cast<double>(W - 1));
                const auto y0 = static_cast<int64_t>(std::floor(y)), x0 = static_cast<int64_t>(std::floor(xx));
                const int64_t y1 = std::min(y0 + 1, H - 1), x1 = std::min(x0 + 1, W - 1);
                const double ly = y - static_cast<double>(y0), lx = xx - static_cast<double>(x0);
                const double hy = 1 - ly, hx = 1 - lx;
                const double t[4] = {hy * hx * plane[y0 * W + x0], hy * lx * plane[y0 * W + x1],
                                     ly * hx * plane[y1 * W + x0], ly * lx * plane[y1 * W + x1]};
                if (!o.max)
                    return t[0] + t[1] + t[2] + t[3];
                double m = t[0];
                for (double v : t)
                    if (std::isnan(v) || v > m)
                        m = v;
                return m;
            };
            for (int64_t i = 0; i < o.outputHeight; ++i)
                for (int64_t j = 0; j < o.outputWidth; ++j) {
                    double acc = o.max ? -std::numeric_limits<double>::infinity() : 0.0;
                    for (int64_t a = 0; a < gh; ++a)
                        for (int64_t e = 0; e < gw; ++e) {
                            const double y = startH + static_cast<double>(i) * binH
                                             + (static_cast<double>(a) + 0.5) * binH / static_cast<double>(gh);
                            const double xx = startW + static_cast<double>(j) * binW
                                              + (static_cast<double>(e) + 0.5) * binW / static_cast<double>(gw);
                            const double v = bilinear(y, xx);
                            if (!o.max)
                                acc += v;
                            else if (std::isnan(v) || v > acc)
                                acc = v;
                        }
                    if (!o.max)
                        acc /= static_cast<double>(gh * gw);
                    out.floatData[((r * C + c) * o.outputHeight + i) * o.outputWidth + j] = static_cast<float>(acc);
                }
        }
    }
    return out;
}

Tensor opGridSample(const Tensor& x, const Tensor& grid, bool alignCorners, const std::string& mode,
                    const std::string& paddingMode)
{
    if (x.rank() != 4 || grid.rank() != 4)
        throw UnsupportedError("GridSample: only 2-D (rank-4) inputs supported, got input rank "
                               + std::to_string(x.rank()) + " / grid rank " + std::to_string(grid.rank()));
    if (mode != "linear" && mode != "bilinear" && mode != "nearest")
        throw UnsupportedError("GridSample: mode \"" + mode + "\" not supported");
    const int64_t N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    if (grid.shape[0] != N || grid.shape[3] != 2)
        throw ArgumentError("GridSample: grid " + shapeToString(grid.shape) + " does not fit input "
                            + shapeToString(x.shape) + " (needs [N, Hout, Wout, 2])");
    const int64_t Ho = grid.shape[1], Wo = grid.shape[2];
    Tensor out = Tensor::zerosFloat({N, C, Ho, Wo});
    if (out.length() == 0)
        return out;
    if (H == 0 || W == 0)
        throw ArgumentError("GridSample: cannot sample the empty input " + shapeToString(x.shape));
    const FloatBuffer xf = x.asFloatList(), gf = grid.asFloatList();
    const bool clampCorners = paddingMode == "border" || paddingMode == "reflection";
    auto reflect = [&](double c, int64_t size) {
        if (size == 1)
            return 0.0;
        const double span = alignCorners ? 2.0 * static_cast<double>(size - 1) : 2.0 * static_cast<double>(size);
        const double low = alignCorners ? 0.0 : -0.5;
        c = std::fmod(c - low, span);
        if (c < 0)
            c += span;
        if (c > span / 2)
            c = span - c;
        return c + low;
    };
    // Plane offset of a corner, or -1 for a sample of the zero padding.
    auto flatOrPad = [&](double row, double col) -> int64_t {
        if (std::isnan(row) || std::isnan(col))
            return -1;
        if (clampCorners) {
            row = std::clamp(row, 0.0, static_cast<double>(H - 1));
            col = std::clamp(col, 0.0, static_cast<double>(W - 1));
        } else if (!(row >= 0 && row <= static_cast<double>(H - 1) && col >= 0 && col <= static_cast<double>(W - 1))) {
            return -1;
        }
        return static_cast<int64_t>(row) * W + static_cast<int64_t>(col);
    };
    struct Tap {
        int64_t offset;
        double weight;
    };
    for (int64_t n = 0; n < N; ++n)
        for (int64_t j = 0; j < Ho; ++j)
            for (int64_t k = 0; k < Wo; ++k) {
                const int64_t gi = ((n * Ho + j) * Wo + k) * 2;
                const double gx = gf[gi], gy = gf[gi + 1];
                double xs = alignCorners ? (gx + 1) / 2 * static_cast<double>(W - 1)
                                         : ((gx + 1) * static_cast<double>(W) - 1) / 2;
                double ys = alignCorners ? (gy + 1) / 2 * static_cast<double>(H - 1)
                                         : ((gy + 1) * static_cast<double>(H) - 1) / 2;
                if (paddingMode == "reflection") {
                    xs = reflect(xs, W);
                    ys = reflect(ys, H);
                }
                Tap taps[4];
                int count = 0;
                if (mode == "nearest") {
                    taps[count++] = {flatOrPad(std::nearbyint(ys), std::nearbyint(xs)), 1.0};
                } else {
                    const double y0 = std::floor(ys), x0 = std::floor(xs), dy = ys - y0, dx = xs - x0;
                    taps[count++] = {flatOrPad(y0, x0), (1 - dy) * (1 - dx)};
                    taps[count++] = {flatOrPad(y0, x0 + 1), (1 - dy) * dx};
                    taps[count++] = {flatOrPad(y0 + 1, x0), dy * (1 - dx)};
                    taps[count++] = {flatOrPad(y0 + 1, x0 + 1), dy * dx};
                }
                for (int64_t c = 0; c < C; ++c) {
                    const float* plane = xf.data() + (n * C + c) * H * W;
                    double v = 0;
                    for (int t = 0; t < count; ++t)
                        if (taps[t].offset >= 0)
                            v += taps[t].weight * plane[taps[t].offset];
                    out.floatData[((n * C + c) * Ho + j) * Wo + k] = static_cast<float>(v);
                }
            }
    return out;
}

}  // namespace onnxi
