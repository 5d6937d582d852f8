#include "onnx_interpreter/kernels/conv_ops.h"

#include <algorithm>
#include <cstring>

#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/conv_finish.h"
#include "onnx_interpreter/kernels/conv_geometry.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/few_output_conv.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_lanes.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

namespace {

std::string listText(const IntVector& v) { return shapeToString(v); }

IntVector fullList(const OptionalInts& v, size_t n, const char* what, const char* op)
{
    if (!v)
        return IntVector(n, 1);
    if (v->size() != n)
        throw ArgumentError(std::string(op) + ": " + what + " " + listText(*v) + " needs " + std::to_string(n)
                            + " values");
    for (int64_t s : *v)
        if (s < 1)
            throw ArgumentError(std::string(op) + ": " + what + " " + listText(*v) + " must all be at least 1");
    return *v;
}

using Geometry = ConvGeometry;

// Bt * d * B of every patch along one tile row, Bt = rows (1, 0, -1, 0), (0, 1, 1, 0), (0, -1, 1, 0), (0, 1, 0, -1).
// The matrix holds only 0 and +-1, so the products reduce to additions (exact in double, as the full products
// are); each pass runs along the tile row so that it vectorises.
inline __attribute__((always_inline)) void inputTileRowBody(const float* r0, int64_t Wp, int64_t tw, double* rowT,
                                                             float* const v[16], int64_t base)
{
    for (int r = 0; r < 4; ++r) {
        const float* row = r0 + r * Wp;
        double* t0 = rowT + (4 * r) * tw;
        double* t1 = t0 + tw;
        double* t2 = t1 + tw;
        double* t3 = t2 + tw;
        for (int64_t tx = 0; tx < tw; ++tx) {
            const double d0 = row[2 * tx], d1 = row[2 * tx + 1], d2 = row[2 * tx + 2], d3 = row[2 * tx + 3];
            t0[tx] = d0 - d2;
            t1[tx] = d1 + d2;
            t2[tx] = d2 - d1;
            t3[tx] = d1 - d3;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const double* a0 = rowT + k * tw;
        const double* a1 = a0 + 4 * tw;
        const double* a2 = a1 + 4 * tw;
        const double* a3 = a2 + 4 * tw;
        float* o0 = v[k] + base;
        float* o1 = v[4 + k] + base;
        float* o2 = v[8 + k] + base;
        float* o3 = v[12 + k] + base;
        for (int64_t tx = 0; tx < tw; ++tx) {
            o0[tx] = static_cast<float>(a0[tx] - a2[tx]);
            o1[tx] = static_cast<float>(a1[tx] + a2[tx]);
            o2[tx] = static_cast<float>(a2[tx] - a1[tx]);
            o3[tx] = static_cast<float>(a1[tx] - a3[tx]);
        }
    }
}

// At * m * A plus bias along one tile row, At = rows (1, 1, 1, 0), (0, 1, -1, -1); writes output rows oy, oy + 1.
inline __attribute__((always_inline)) void outputTileRowBody(const float* const m[16], int64_t base, int64_t tw,
                                                              double b, double* u, float* plane, int64_t oy, int64_t H,
                                                              int64_t W)
{
    for (int k = 0; k < 4; ++k) {
        const float* m0 = m[k] + base;
        const float* m1 = m[4 + k] + base;
        const float* m2 = m[8 + k] + base;
        const float* m3 = m[12 + k] + base;
        double* u0 = u + k * tw;
        double* u1 = u + (4 + k) * tw;
        for (int64_t tx = 0; tx < tw; ++tx) {
            u0[tx] = static_cast<double>(m0[tx]) + m1[tx] + m2[tx];
            u1[tx] = static_cast<double>(m1[tx]) - m2[tx] - m3[tx];
        }
    }
    for (int r = 0; r < 2 && oy + r < H; ++r) {
        const double* a0 = u + (4 * r) * tw;
        const double* a1 = a0 + tw;
        const double* a2 = a1 + tw;
        const double* a3 = a2 + tw;
        float* row = plane + (oy + r) * W;
        const int64_t full = W / 2;  // tiles whose two columns both lie inside the output
        for (int64_t tx = 0; tx < full; ++tx) {
            row[2 * tx] = static_cast<float>(a0[tx] + a1[tx] + a2[tx] + b);
            row[2 * tx + 1] = static_cast<float>(a1[tx] - a2[tx] - a3[tx] + b);
        }
        if (full < tw)
            row[2 * full] = static_cast<float>(a0[full] + a1[full] + a2[full] + b);
    }
}

// Both transforms in the widest vectors the processor has; the lanes change no value.
__attribute__((target("avx512f"))) void inputTileRowAvx512(const float* r0, int64_t Wp, int64_t tw, double* rowT,
                                                            float* const v[16], int64_t base)
{
    inputTileRowBody(r0, Wp, tw, rowT, v, base);
}

__attribute__((target("avx2"))) void inputTileRowAvx2(const float* r0, int64_t Wp, int64_t tw, double* rowT,
                                                      float* const v[16], int64_t base)
{
    inputTileRowBody(r0, Wp, tw, rowT, v, base);
}

void inputTileRowBaseline(const float* r0, int64_t Wp, int64_t tw, double* rowT, float* const v[16], int64_t base)
{
    inputTileRowBody(r0, Wp, tw, rowT, v, base);
}

using InputTileRowFn = void (*)(const float*, int64_t, int64_t, double*, float* const[16], int64_t);

__attribute__((target("avx512f"))) void outputTileRowAvx512(const float* const m[16], int64_t base, int64_t tw,
                                                             double b, double* u, float* plane, int64_t oy, int64_t H,
                                                             int64_t W)
{
    outputTileRowBody(m, base, tw, b, u, plane, oy, H, W);
}

__attribute__((target("avx2"))) void outputTileRowAvx2(const float* const m[16], int64_t base, int64_t tw, double b,
                                                       double* u, float* plane, int64_t oy, int64_t H, int64_t W)
{
    outputTileRowBody(m, base, tw, b, u, plane, oy, H, W);
}

void outputTileRowBaseline(const float* const m[16], int64_t base, int64_t tw, double b, double* u, float* plane,
                           int64_t oy, int64_t H, int64_t W)
{
    outputTileRowBody(m, base, tw, b, u, plane, oy, H, W);
}

using OutputTileRowFn = void (*)(const float* const[16], int64_t, int64_t, double, double*, float*, int64_t, int64_t,
                                 int64_t);

// Channels times tiles of one Winograd block, about: the block's sixteen tile sets (1 MB) then stay in the
// cache from the input transform through the products to the output transform.
constexpr int64_t kWinogradBlockFloats = 16384;

void winograd(const float* x, WinogradF2x2Plan& plan, const FloatBuffer* bias, const ConvFinish* finish,
              const Geometry& g, float* out)
{
    static const InputTileRowFn inputTileRow =
        widestBuild<InputTileRowFn>(inputTileRowAvx512, inputTileRowAvx2, inputTileRowBaseline);
    static const OutputTileRowFn outputTileRow =
        widestBuild<OutputTileRowFn>(outputTileRowAvx512, outputTileRowAvx2, outputTileRowBaseline);
    const int64_t C = g.c, O = g.o, H = g.h, W = g.w;
    const int64_t th = (H + 1) / 2, tw = (W + 1) / 2;
    const int64_t Wp = (W + W % 2) + 2;
    // Tile rows go in blocks; every product element still sums over all channels in order, as one product over
    // all tiles would. Blocks are independent, so a pool may take a share of them.
    const int64_t blockRows = std::clamp<int64_t>(kWinogradBlockFloats / (std::max(C, O) * tw), 1, th);
    const int64_t blocks = (th + blockRows - 1) / blockRows;
    // One scratch set per thread that may take part (a loop inside a helper's chunk runs on that helper alone).
    const auto sets = static_cast<size_t>(std::max(parallelWidth(), parallelParticipant() + 1));
    plan.scratchSets.resize(std::max(plan.scratchSets.size(), sets));
    parallelFor(g.n * blocks, 1, [&](int64_t from, int64_t to) {
        WinogradF2x2Plan::Scratch& scratch = plan.scratchSets[static_cast<size_t>(parallelParticipant())];
        auto [V, M] = scratch.tiles(C, O, blockRows * tw);
        float* v[16];
        const float* m[16];
        for (int p = 0; p < 16; ++p) {
            v[p] = (*V)[p].data();
            m[p] = (*M)[p].data();
        }
        std::vector<double> rowScratch(static_cast<size_t>(16 * tw));
        for (int64_t job = from; job < to; ++job) {
            const int64_t n = job / blocks, ty0 = job % blocks * blockRows;
            const int64_t rows = std::min(blockRows, th - ty0), tiles = rows * tw, stripRows = 2 * rows + 2;
            // The padded rows of this block: strip row s holds input row 2 * ty0 - 1 + s at column 1; the border
            // and, for odd sizes, the extra last row and column are zero. Every value is written here.
            std::vector<float>& strip = scratch.paddedInput(C, stripRows, Wp);
            for (int64_t c = 0; c < C; ++c)
                for (int64_t s = 0; s < stripRows; ++s) {
                    const int64_t r = 2 * ty0 - 1 + s;
                    float* row = strip.data() + (c * stripRows + s) * Wp;
                    if (r < 0 || r >= H) {
                        std::fill(row, row + Wp, 0.0f);
                        continue;
                    }
                    row[0] = 0.0f;
                    std::copy_n(x + ((n * C + c) * H + r) * W, W, row + 1);
                    std::fill(row + 1 + W, row + Wp, 0.0f);
                }
            // Every V and M element of the block is written before it is read, so neither needs clearing.
            for (int64_t c = 0; c < C; ++c)
                for (int64_t ty = 0; ty < rows; ++ty)
                    inputTileRow(strip.data() + (c * stripRows + 2 * ty) * Wp, Wp, tw, rowScratch.data(), v,
                                 c * tiles + ty * tw);
            for (int p = 0; p < 16; ++p)
                matmulKernel(plan.transformedWeights[p].data(), 0, v[p], 0, (*M)[p].data(), 0, O, C, tiles);
            for (int64_t o = 0; o < O; ++o) {
                const double b = bias ? (*bias)[o] : 0.0;
                float* plane = out + (n * O + o) * H * W;
                for (int64_t ty = 0; ty < rows; ++ty) {
                    const int64_t oy = 2 * (ty0 + ty);
                    outputTileRow(m, o * tiles + ty * tw, tw, b, rowScratch.data(), plane, oy, H, W);
                    if (finish)
                        finish->apply(plane + oy * W, std::min<int64_t>(2, H - oy) * W);
                }
            }
        }
    });
}

// The kernel's taps: fixed at compile time for the 3 x 3, 5 x 5 and 7 x 7 kernels with unit column strides and
// dilations that the OCR models are made of (the loops then unroll and every load is a plain vector load), else
// read from g.
template <int KH, int KW>
struct Taps {
    static constexpr bool fixed = KH > 0;
    static int64_t rows(const Geometry& g) { return fixed ? KH : g.kh; }
    static int64_t cols(const Geometry& g) { return fixed ? KW : g.kw; }
    static int64_t rowStride(const Geometry& g) { return fixed ? 1 : g.dh; }
    static int64_t colStride(const Geometry& g) { return fixed ? 1 : g.dw; }
    static int64_t step(const Geometry& g) { return fixed ? 1 : g.sw; }
};

// NV vectors of output columns from x0 of R depthwise rows (`rowStep` floats apart in the padded plane, `dstStep`
// in the output), the accumulators kept in registers over all taps: each starts at the bias and gets the taps in
// row-major order, each product rounded to single precision and then added (never fused), so every output has the
// same sum as when computed alone, whatever the vector width. The rows' sums are independent: several rows at
// once keep enough additions in flight where one row has few column groups.
template <class V, class T, int NV, int R>
inline __attribute__((always_inline)) void depthwiseColumns(const float* base, int64_t rowStep, int64_t Wp,
                                                            const float* k, const Geometry& g, float b, int64_t x0,
                                                            float* dst, int64_t dstStep)
{
    constexpr int W = sizeof(V) / sizeof(float);
    const int64_t kh = T::rows(g), kw = T::cols(g), dh = T::rowStride(g), dw = T::colStride(g), sw = T::step(g);
    V acc[R][NV];
    for (int r = 0; r < R; ++r)
        for (int q = 0; q < NV; ++q)
            acc[r][q] = V{} + b;
    for (int64_t i = 0; i < kh; ++i)
        for (int64_t j = 0; j < kw; ++j) {
            const float wk = k[i * kw + j];
            for (int r = 0; r < R; ++r) {
                const float* row = base + r * rowStep + dh * i * Wp + dw * j + sw * x0;
                for (int q = 0; q < NV; ++q) {
                    V f;
                    if (sw == 1)
                        std::memcpy(&f, row + W * q, sizeof f);
                    else
                        for (int l = 0; l < W; ++l)
                            f[l] = row[sw * (W * q + l)];
                    const V product = f * wk;
                    acc[r][q] += product;
                }
            }
        }
    for (int r = 0; r < R; ++r)
        for (int q = 0; q < NV; ++q)
            std::memcpy(dst + r * dstStep + x0 + W * q, &acc[r][q], sizeof acc[r][q]);
}

// R output rows of a depthwise plane; the vector lanes change no sum. Wide stretches go four vectors at a time,
// two rows together (eight sums in flight, as many as the adders take), narrow ones R rows at a time.
template <class V, class T, int R>
inline __attribute__((always_inline)) void depthwiseRowsBody(const float* base, int64_t rowStep, int64_t Wp,
                                                             const float* k, const Geometry& g, float b, float* dst)
{
    constexpr int W = sizeof(V) / sizeof(float);
    const int64_t outW = g.outW;
    int64_t x0 = 0;
    for (; x0 + 4 * W <= outW; x0 += 4 * W) {
        int r = 0;
        for (; r + 2 <= R; r += 2)
            depthwiseColumns<V, T, 4, 2>(base + r * rowStep, rowStep, Wp, k, g, b, x0, dst + r * outW, outW);
        if (r < R)
            depthwiseColumns<V, T, 4, 1>(base + r * rowStep, rowStep, Wp, k, g, b, x0, dst + r * outW, outW);
    }
    if (x0 + 2 * W <= outW) {
        depthwiseColumns<V, T, 2, R>(base, rowStep, Wp, k, g, b, x0, dst, outW);
        x0 += 2 * W;
    }
    for (; x0 + W <= outW; x0 += W)
        depthwiseColumns<V, T, 1, R>(base, rowStep, Wp, k, g, b, x0, dst, outW);
    // The last columns as one group ending at the row's end: the columns it computes again get the same sums.
    if (x0 < outW && outW >= W) {
        depthwiseColumns<V, T, 1, R>(base, rowStep, Wp, k, g, b, outW - W, dst, outW);
        return;
    }
    for (int r = 0; r < R; ++r)
        for (int64_t x = x0; x < outW; ++x) {
            float acc = b;
            for (int64_t i = 0; i < g.kh; ++i)
                for (int64_t j = 0; j < g.kw; ++j) {
                    const float product = base[r * rowStep + g.dh * i * Wp + g.dw * j + g.sw * x] * k[i * g.kw + j];
                    acc += product;
                }
            dst[r * outW + x] = acc;
        }
}

template <class V, class T>
inline __attribute__((always_inline)) void depthwiseRowsOf(const float* base, int64_t rowStep, int64_t Wp,
                                                           const float* k, const Geometry& g, float b, float* dst,
                                                           int rows)
{
    switch (rows) {
    case 4: depthwiseRowsBody<V, T, 4>(base, rowStep, Wp, k, g, b, dst); break;
    case 3: depthwiseRowsBody<V, T, 3>(base, rowStep, Wp, k, g, b, dst); break;
    case 2: depthwiseRowsBody<V, T, 2>(base, rowStep, Wp, k, g, b, dst); break;
    default: depthwiseRowsBody<V, T, 1>(base, rowStep, Wp, k, g, b, dst); break;
    }
}

// `rows` (1 to 4) output rows, each `rowStep` floats further down the padded plane than the one before.
template <class V>
inline __attribute__((always_inline)) void depthwiseRowsIn(const float* base, int64_t rowStep, int64_t Wp,
                                                           const float* k, const Geometry& g, float b, float* dst,
                                                           int rows)
{
    const bool unitColumns = g.sw == 1 && g.dh == 1 && g.dw == 1;
    if (unitColumns && g.kh == 3 && g.kw == 3)
        depthwiseRowsOf<V, Taps<3, 3>>(base, rowStep, Wp, k, g, b, dst, rows);
    else if (unitColumns && g.kh == 5 && g.kw == 5)
        depthwiseRowsOf<V, Taps<5, 5>>(base, rowStep, Wp, k, g, b, dst, rows);
    else if (unitColumns && g.kh == 7 && g.kw == 7)
        depthwiseRowsOf<V, Taps<7, 7>>(base, rowStep, Wp, k, g, b, dst, rows);
    else
        depthwiseRowsOf<V, Taps<0, 0>>(base, rowStep, Wp, k, g, b, dst, rows);
}

__attribute__((target("avx512f"))) void depthwiseRowsAvx512(const float* base, int64_t rowStep, int64_t Wp,
                                                             const float* k, const Geometry& g, float b, float* dst,
                                                             int rows)
{
    depthwiseRowsIn<v16f>(base, rowStep, Wp, k, g, b, dst, rows);
}

// Eight-lane vectors: the register file's sixteen hold the eight sums and their operands without spilling.
__attribute__((target("avx2"))) void depthwiseRowsAvx2(const float* base, int64_t rowStep, int64_t Wp,
                                                       const float* k, const Geometry& g, float b, float* dst,
                                                       int rows)
{
    depthwiseRowsIn<v8f>(base, rowStep, Wp, k, g, b, dst, rows);
}

void depthwiseRowsBaseline(const float* base, int64_t rowStep, int64_t Wp, const float* k, const Geometry& g,
                           float b, float* dst, int rows)
{
    depthwiseRowsIn<v8f>(base, rowStep, Wp, k, g, b, dst, rows);
}

using DepthwiseRowsFn = void (*)(const float*, int64_t, int64_t, const float*, const Geometry&, float, float*, int);

void depthwise(const float* x, const float* w, const FloatBuffer* bias, const ConvFinish* finish, const Geometry& g,
               float* out)
{
    static const DepthwiseRowsFn depthwiseRows =
        widestBuild<DepthwiseRowsFn>(depthwiseRowsAvx512, depthwiseRowsAvx2, depthwiseRowsBaseline);
    const int64_t Hp = g.h + g.padTop + g.padBottom, Wp = g.w + g.padLeft + g.padRight;
    // Planes are independent; a pool may take a share of them, each part with its own padded plane.
    const int64_t planeWork = std::max<int64_t>(1, g.rows * g.outW * g.kh * g.kw);
    const int64_t grain = std::max<int64_t>(1, kMinParallelElements / planeWork);
    parallelFor(g.n * g.c, grain, [&](int64_t from, int64_t to) {
        std::vector<float> padded(static_cast<size_t>(Hp * Wp));
        for (int64_t plane = from; plane < to; ++plane) {
            const int64_t c = plane % g.c;
            // Only the border needs clearing: every inner row is copied over before it is read.
            std::fill(padded.begin(), padded.begin() + g.padTop * Wp, 0.0f);
            std::fill(padded.begin() + (g.padTop + g.h) * Wp, padded.end(), 0.0f);
            for (int64_t r = 0; r < g.h; ++r) {
                float* dst = padded.data() + (r + g.padTop) * Wp;
                std::fill(dst, dst + g.padLeft, 0.0f);
                std::copy_n(x + (plane * g.h + r) * g.w, g.w, dst + g.padLeft);
                std::fill(dst + g.padLeft + g.w, dst + Wp, 0.0f);
            }
            const float* k = w + c * g.kh * g.kw;
            const float b = bias ? (*bias)[c] : 0.0f;
            float* dst = out + plane * g.rows * g.outW;
            for (int64_t y = 0; y < g.rows; y += 4) {
                const int rows = static_cast<int>(std::min<int64_t>(4, g.rows - y));
                depthwiseRows(padded.data() + g.sh * (g.bandStart + y) * Wp, g.sh * Wp, Wp, k, g, b,
                              dst + y * g.outW, rows);
                if (finish)
                    finish->apply(dst + y * g.outW, rows * g.outW);
            }
        }
    });
}

// Columns [p0, p0 + width) of the column matrix of one image and group into `col` (K rows of `width` values):
// row (k * kH + i) * kW + j holds the input value under tap (i, j) of channel k for each output position, zero where
// the window lies in the padding. Every value is written.
// dst[x] = src[step * x] for x in [from, to): a plain copy, every second value (the stride-2 windows), or any step.
inline __attribute__((always_inline)) void gatherBody(const float* src, int64_t step, float* dst, int64_t from,
                                                      int64_t to)
{
    if (step == 1)
        std::copy(src + from, src + to, dst + from);
    else if (step == 2)
        for (int64_t x = from; x < to; ++x)
            dst[x] = src[2 * x];
    else
        for (int64_t x = from; x < to; ++x)
            dst[x] = src[step * x];
}

__attribute__((target("avx512f"))) void gatherAvx512(const float* src, int64_t step, float* dst, int64_t from,
                                                      int64_t to)
{
    gatherBody(src, step, dst, from, to);
}

__attribute__((target("avx2"))) void gatherAvx2(const float* src, int64_t step, float* dst, int64_t from, int64_t to)
{
    gatherBody(src, step, dst, from, to);
}

void gatherBaseline(const float* src, int64_t step, float* dst, int64_t from, int64_t to)
{
    gatherBody(src, step, dst, from, to);
}

using GatherFn = void (*)(const float*, int64_t, float*, int64_t, int64_t);

void columnBlock(const float* block, const Geometry& g, int64_t K, int64_t p0, int64_t width, float* col)
{
    static const GatherFn gather = widestBuild<GatherFn>(gatherAvx512, gatherAvx2, gatherBaseline);
    for (int64_t kk = 0; kk < K; ++kk) {
        const int64_t k = kk / (g.kh * g.kw), i = kk / g.kw % g.kh, j = kk % g.kw;
        float* row = col + kk * width;
        const int64_t c0 = g.dw * j - g.padLeft;
        const int64_t x0 = c0 < 0 ? (-c0 + g.sw - 1) / g.sw : 0;
        const int64_t x1 = c0 >= g.w ? 0 : std::min(g.outW, (g.w - c0 + g.sw - 1) / g.sw);
        for (int64_t p = p0; p < p0 + width;) {
            const int64_t y = p / g.outW, xs = p % g.outW, xe = std::min(g.outW, xs + (p0 + width - p));
            float* dst = row + (p - p0) - xs;  // indexed by output column
            const int64_t r = g.sh * (g.bandStart + y) + g.dh * i - g.padTop;
            if (r < 0 || r >= g.h || x0 >= x1) {
                std::fill(dst + xs, dst + xe, 0.0f);
            } else {
                const int64_t from = std::clamp(x0, xs, xe), to = std::clamp(x1, from, xe);
                std::fill(dst + xs, dst + from, 0.0f);
                gather(block + (k * g.h + r) * g.w + c0, g.sw, dst, from, to);
                std::fill(dst + to, dst + xe, 0.0f);
            }
            p += xe - xs;
        }
    }
}

// Columns of the column matrix built and multiplied at a time: one panel of the matrix product, so that the block
// is still in the cache when the product reads it.
int64_t columnBlockWidth(int64_t K, int64_t P)
{
    const int64_t widest = std::min(P, std::max<int64_t>(32, matmulPanelWidth(K) / 32 * 32));
    // Blocks of about equal width (in whole strips of every build's tile), so that the threads sharing them get
    // equal work and no narrow last block runs at the speed of its narrow tiles.
    const int64_t blocks = (P + widest - 1) / widest;
    return std::min(widest, ((P + blocks - 1) / blocks + 15) / 16 * 16);
}

// Rows of a pointwise product's share when it is also cut by rows: whole row groups of every build's panel.
constexpr int64_t kRowPart = 48;

void columnProduct(const float* x, const float* w, const FloatBuffer* bias, const ConvFinish* finish,
                   const Geometry& g, const ConvScratch& scratch, float* out)
{
    const int64_t K = g.cg * g.kh * g.kw, P = g.rows * g.outW;
    const bool pointwise = g.kh == 1 && g.kw == 1 && g.sh == 1 && g.sw == 1 && g.padTop == 0 && g.padLeft == 0
                           && g.padBottom == 0 && g.padRight == 0 && g.rows == g.outH;
    const Tensor* transposed = scratch.transposedPointWeight;
    const int64_t groups = g.c / g.cg;
    static const ConvFinish nothing(nullptr, nullptr, nullptr);
    const ConvFinish& steps = finish ? *finish : nothing;
    // The bias, then what follows the convolution, on each stretch of the product while it is cached; `first` is
    // the output channel (within its group) of the product's first row.
    const auto finishing = [&](int64_t grp, int64_t first) {
        return [&, grp, first](int64_t row, float* values, int64_t count) {
            if (bias)
                steps.applyAfterAdding((*bias)[grp * g.og + first + row], values, count);
            else
                steps.apply(values, count);
        };
    };
    if (pointwise && P == 1 && g.cg == g.c && transposed && transposed->isFloat() && transposed->shape == Shape{K, g.o}) {
        const ProductEpilogue finishRow = finishing(0, 0);
        for (int64_t n = 0; n < g.n; ++n) {
            float* values = out + n * g.o;
            matrixVectorTransposed(transposed->floatData.data(), x + n * g.c, values, g.o, K);
            if (bias || finish)
                for (int64_t o = 0; o < g.o; ++o)
                    finishRow(o, values + o, 1);
        }
        return;
    }
    if (P == 0)
        return;
    // The product of every image and group goes a block of columns at a time (one panel of the matrix product); a
    // pointwise convolution reads its input in place, the others build the block of the column matrix first and
    // multiply it while it is in the cache. The blocks are independent, so a pool may take a share of them, each
    // thread with a block buffer of its own; a pointwise product with few blocks is also cut by rows. Every
    // output is the same sum as in one product over the whole matrix.
    const int64_t width = columnBlockWidth(K, P), blocks = (P + width - 1) / width;
    const auto threads = std::max(parallelWidth(), parallelParticipant() + 1);
    const int64_t rowPart = pointwise && g.n * groups * blocks < 4 * threads ? kRowPart : g.og;
    const int64_t parts = (g.og + rowPart - 1) / rowPart;
    float* buffers = nullptr;
    FloatBuffer own;
    if (!pointwise) {
        std::vector<float>* workspace = scratch.workspace;
        if (workspace && static_cast<int64_t>(workspace->size()) >= K * width * threads) {
            buffers = workspace->data();
        } else {
            own = FloatBuffer::uninitialized(checkedCount({threads, K, width}, "Conv column blocks"));
            buffers = own.data();
        }
    }
    const int64_t jobs = g.n * groups * blocks * parts;
    const int64_t grain =
        std::max<int64_t>(1, kMatmulMinParallelProducts / std::max<int64_t>(1, std::min(rowPart, g.og) * K * width));
    parallelFor(jobs, grain, [&](int64_t from, int64_t to) {
        float* col = buffers ? buffers + parallelParticipant() * K * width : nullptr;
        for (int64_t job = from; job < to; ++job) {
            const int64_t part = job % parts, p0 = job / parts % blocks * width, grp = job / (parts * blocks) % groups;
            const int64_t n = job / (parts * blocks * groups);
            const int64_t cols = std::min(width, P - p0), r0 = part * rowPart, rows = std::min(rowPart, g.og - r0);
            const float* block = x + (n * g.c + grp * g.cg) * g.h * g.w;
            if (!pointwise)
                columnBlock(block, g, K, p0, cols, col);
            const ProductEpilogue finishRows = finishing(grp, r0);
            matmulBlock(w + (grp * g.og + r0) * K, pointwise ? block + p0 : col, pointwise ? P : cols,
                        out + (n * g.o + grp * g.og + r0) * P + p0, P, rows, K, cols,
                        bias || finish ? &finishRows : nullptr);
        }
    });
}

// Three or more spatial dims: a direct loop over every output and kernel position.
Tensor directConv(const FloatBuffer& x, const Shape& xs, const FloatBuffer& w, const Shape& ws,
                  const FloatBuffer* bias, int64_t group, const ResolvedPads& rp, const IntVector& strides,
                  const IntVector& dilations)
{
    const size_t n = xs.size() - 2;
    const int64_t O = ws[0], Cg = ws[1], Og = O / group, C = xs[1];
    Shape outShape = {xs[0], O};
    outShape.insert(outShape.end(), rp.out.begin(), rp.out.end());
    Tensor out = Tensor::zerosFloat(outShape);
    const IntVector in(xs.begin() + 2, xs.end()), kernel(ws.begin() + 2, ws.end());
    const int64_t inVolume = shapeProduct(in), kVolume = shapeProduct(kernel), outVolume = shapeProduct(rp.out);
    IntVector pos(n), kpos(n);
    for (int64_t b = 0; b < xs[0]; ++b)
        for (int64_t o = 0; o < O; ++o) {
            const int64_t grp = o / Og;
            std::fill(pos.begin(), pos.end(), 0);
            for (int64_t p = 0; p < outVolume; ++p) {
                double acc = bias ? (*bias)[o] : 0.0;
                for (int64_t l = 0; l < Cg; ++l) {
                    const float* plane = x.data() + (b * C + grp * Cg + l) * inVolume;
                    const float* wk = w.data() + (o * Cg + l) * kVolume;
                    std::fill(kpos.begin(), kpos.end(), 0);
                    for (int64_t q = 0; q < kVolume; ++q) {
                        int64_t offset = 0;
                        bool inside = true;
                        for (size_t d = 0; d < n && inside; ++d) {
                            const int64_t coord = pos[d] * strides[d] + kpos[d] * dilations[d] - rp.pads[d];
                            inside = coord >= 0 && coord < in[d];
                            offset = offset * in[d] + coord;
                        }
                        if (inside)
                            acc += static_cast<double>(plane[offset]) * wk[q];
                        for (size_t d = n; d-- > 0;) {
                            if (++kpos[d] < kernel[d])
                                break;
                            kpos[d] = 0;
                        }
                    }
                }
                out.floatData[(b * O + o) * outVolume + p] = static_cast<float>(acc);
                for (size_t d = n; d-- > 0;) {
                    if (++pos[d] < rp.out[d])
                        break;
                    pos[d] = 0;
                }
            }
        }
    return out;
}

}  // namespace

int64_t convColumnFloats(int64_t k, int64_t p)
{
    return k * columnBlockWidth(k, p) * parallelWidth();
}

bool winogradAttributes(const Tensor& w, int64_t group, const OptionalInts& strides, const OptionalInts& dilations,
                        const OptionalInts& pads)
{
    auto allOnes = [](const OptionalInts& v) {
        return !v || std::all_of(v->begin(), v->end(), [](int64_t e) { return e == 1; });
    };
    return w.isFloat() && w.rank() == 4 && w.shape[2] == 3 && w.shape[3] == 3 && group == 1 && allOnes(strides)
           && allOnes(dilations) && pads && pads->size() == 4 && allOnes(pads);
}

ResolvedPads resolvePads(const std::string& autoPad, const IntVector& dilations, const IntVector& in,
                         const IntVector& kernel, const OptionalInts& pads, const IntVector& strides, bool ceilMode,
                         const char* op)
{
    const size_t n = in.size();
    if (kernel.size() != n || dilations.size() != n || strides.size() != n)
        throw ArgumentError(std::string(op) + ": kernel " + listText(kernel) + ", strides " + listText(strides)
                            + " and dilations " + listText(dilations) + " do not match " + std::to_string(n)
                            + " spatial dims");
    if (pads && pads->size() != 2 * n)
        throw ArgumentError(std::string(op) + ": pads " + listText(*pads) + " need " + std::to_string(2 * n)
                            + " values");
    ResolvedPads r{IntVector(2 * n, 0), IntVector(n, 0)};
    for (size_t i = 0; i < n; ++i) {
        const int64_t s = strides[i], d = dilations[i], k = kernel[i];
        if (s < 1 || d < 1 || k < 1)
            throw ArgumentError(std::string(op) + ": stride " + std::to_string(s) + ", dilation " + std::to_string(d)
                                + " and kernel size " + std::to_string(k) + " must all be at least 1");
        const int64_t e = (k - 1) * d + 1;
        int64_t out = 0;
        if (autoPad == "SAME_UPPER" || autoPad == "SAME_LOWER") {
            out = (in[i] + s - 1) / s;
            const int64_t total = std::max<int64_t>(0, (out - 1) * s + e - in[i]);
            const int64_t half = total / 2;
            r.pads[i] = autoPad == "SAME_UPPER" ? half : total - half;
            r.pads[n + i] = total - r.pads[i];
        } else if (autoPad == "VALID") {
            if (in[i] < e)
                throw ArgumentError(std::string(op) + ": kernel span " + std::to_string(e) + " exceeds input size "
                                    + std::to_string(in[i]));
            out = (in[i] - e) / s + 1;
        } else {
            const int64_t begin = pads ? (*pads)[i] : 0, end = pads ? (*pads)[n + i] : 0;
            if (begin < 0 || end < 0)
                throw ArgumentError(std::string(op) + ": negative pads " + listText(*pads));
            const int64_t span = in[i] + begin + end - e;
            if (span < 0)
                throw ArgumentError(std::string(op) + ": kernel span " + std::to_string(e)
                                    + " exceeds the padded input size " + std::to_string(in[i] + begin + end));
            r.pads[i] = begin;
            r.pads[n + i] = end;
            if (ceilMode) {
                out = (span + s - 1) / s + 1;
                if ((out - 1) * s >= in[i] + begin)
                    --out;
            } else {
                out = span / s + 1;
            }
        }
        r.out[i] = out;
    }
    return r;
}

IntVector convOutputSpatial(const IntVector& in, const IntVector& kernel, const OptionalInts& strides,
                            const OptionalInts& pads, const OptionalInts& dilations, const std::string& autoPad)
{
    const size_t n = in.size();
    return resolvePads(autoPad, fullList(dilations, n, "dilations", "Conv"), in, kernel, pads,
                       fullList(strides, n, "strides", "Conv"))
        .out;
}

Tensor opConv(const Tensor& x, const Tensor& w, const std::optional<Tensor>& bias, const std::string& autoPad,
              const OptionalInts& dilations, int64_t group, const OptionalInts& pads, const OptionalInts& strides,
              ConvScratch scratch, const ScalarChain* chain, const Tensor* residual)
{
    if (x.rank() < 3 || w.rank() != x.rank())
        throw ArgumentError("Conv: input " + shapeToString(x.shape) + " and weight " + shapeToString(w.shape)
                            + " need the same rank of at least 3");
    if (group < 1)
        throw ArgumentError("Conv: group " + std::to_string(group) + " must be at least 1");
    const int64_t C = x.shape[1], O = w.shape[0];
    if (w.shape[1] * group != C || O % group != 0 || O == 0)
        throw ArgumentError("Conv: input channels " + std::to_string(C) + " and weight " + shapeToString(w.shape)
                            + " do not match group " + std::to_string(group));
    if (C == 0)
        throw ArgumentError("Conv: input " + shapeToString(x.shape) + " has no channels");
    for (size_t d = 2; d < x.shape.size(); ++d)
        if (x.shape[d] < 1)
            throw ArgumentError("Conv: input " + shapeToString(x.shape) + " has an empty spatial dim");
    if (bias && bias->length() != O)
        throw ArgumentError("Conv: bias of " + std::to_string(bias->length()) + " values for " + std::to_string(O)
                            + " output channels");

    if (x.rank() == 3) {
        auto to2d = [](const OptionalInts& v, int64_t fill) -> OptionalInts {
            if (!v)
                return std::nullopt;
            if (v->size() != 1)
                throw ArgumentError("Conv: " + listText(*v) + " needs 1 value for a 1-D convolution");
            return IntVector{fill, (*v)[0]};
        };
        OptionalInts pads2d;
        if (pads) {
            if (pads->size() != 2)
                throw ArgumentError("Conv: pads " + listText(*pads) + " need 2 values for a 1-D convolution");
            pads2d = IntVector{0, (*pads)[0], 0, (*pads)[1]};
        }
        Tensor x2 = x, w2 = w;
        x2.shape = {x.shape[0], C, 1, x.shape[2]};
        w2.shape = {O, w.shape[1], 1, w.shape[2]};
        Tensor y = opConv(x2, w2, bias, autoPad, to2d(dilations, 1), group, pads2d, to2d(strides, 1),
                          {scratch.workspace, nullptr}, chain);
        y.shape = {y.shape[0], y.shape[1], y.shape[3]};
        return residual ? opAdd(y, *residual) : y;
    }

    const size_t n = static_cast<size_t>(x.rank() - 2);
    const IntVector st = fullList(strides, n, "strides", "Conv"), dl = fullList(dilations, n, "dilations", "Conv");
    const IntVector in(x.shape.begin() + 2, x.shape.end()), kernel(w.shape.begin() + 2, w.shape.end());
    const ResolvedPads rp = resolvePads(autoPad, dl, in, kernel, pads, st);
    const FloatBuffer xf = x.asFloatList(), wf = w.asFloatList();
    std::optional<FloatBuffer> bf;
    if (bias)
        bf = bias->asFloatList();
    const FloatBuffer* b = bf ? &*bf : nullptr;
    if (n != 2) {
        Tensor y = directConv(xf, x.shape, wf, w.shape, b, group, rp, st, dl);
        if (chain)
            chain->apply(y.floatData.data(), y.floatData.data(), y.length());
        return residual ? opAdd(y, *residual) : y;
    }

    Geometry g{x.shape[0], C,     x.shape[2], x.shape[3], O,          w.shape[1], O / group,
                     kernel[0],  kernel[1], rp.out[0], rp.out[1], st[0],    st[1],      dl[0],
                     dl[1],      rp.pads[0], rp.pads[1], rp.pads[2], rp.pads[3]};
    WinogradF2x2Plan* plan = scratch.winogradPlan;
    const bool winogradFits = plan && group == 1 && g.kh == 3 && g.kw == 3 && g.sh == 1 && g.sw == 1 && g.dh == 1
                              && g.dw == 1 && g.padTop == 1 && g.padLeft == 1 && g.padBottom == 1
                              && g.padRight == 1 && plan->inChannels == C && plan->outChannels == O;
    g.bandStart = winogradFits ? 0 : scratch.bandStart.value_or(0);
    const int64_t bandEnd = winogradFits ? g.outH : scratch.bandEnd.value_or(g.outH);
    if (g.bandStart < 0 || bandEnd > g.outH || bandEnd < g.bandStart)
        throw ArgumentError("Conv: band of rows " + std::to_string(g.bandStart) + ".." + std::to_string(bandEnd)
                            + " outside the " + std::to_string(g.outH) + " output rows");
    g.rows = bandEnd - g.bandStart;
    // Every path below writes every output value.
    Tensor out = Tensor::fromFloat(FloatBuffer::uninitialized(checkedCount({g.n, O, g.rows, g.outW}, "Conv output")),
                                   {g.n, O, g.rows, g.outW});
    // A residual of the output's own shape is added to each stretch while it is cached; any other is added
    // afterwards, with Add's broadcasting.
    const bool residualInPlace = residual && residual->isFloat() && residual->shape == out.shape;
    float* y = out.floatData.data();
    const ConvFinish steps(chain, residualInPlace ? residual->floatData.data() : nullptr, y);
    const ConvFinish* finish = chain || residualInPlace ? &steps : nullptr;
    if (winogradFits)
        winograd(xf.data(), *plan, b, finish, g, y);
    else if (g.cg == 1 && g.og == 1)
        depthwise(xf.data(), wf.data(), b, finish, g, y);
    else if (fewOutputConvFits(g))
        fewOutputConv(xf.data(), wf.data(), b, finish, g, y);
    else
        columnProduct(xf.data(), wf.data(), b, finish, g, scratch, y);
    return residual && !residualInPlace ? opAdd(out, *residual) : out;
}

}  // namespace onnxi
