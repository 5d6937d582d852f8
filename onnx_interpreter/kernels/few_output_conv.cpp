#include "onnx_interpreter/kernels/few_output_conv.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/kernels/thread_buffer.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_lanes.h"
#include "onnx_interpreter/pool/parallel_for.h"

// Built with -ffp-contract=off: only the AVX2 and AVX-512 builds fuse, as the matrix panels of the same builds do.

namespace onnxi {

namespace {

// Most outputs per group taken this way: beyond it the column matrix serves enough sums to pay for itself.
constexpr int64_t kFewOutputs = 48;

// Output channels per register block, and vectors of output columns per block: twelve sums in registers, with the
// three input vectors and a broadcast weight, fill the sixteen of AVX2.
constexpr int kOutBlock = 4;
constexpr int kVectors = 3;

// Taps summed over at a time, about: the part of the rows a stretch of columns reads for them, and the weights of
// every block for them, then stay in the L1 cache. The sums are kept in memory between, exactly.
constexpr int64_t kTapsAtOnce = 64;

// Where the taps of one output row are read: for each channel of the group and tap row, `sw` phases of
// `phaseLength` floats, phase p holding the padded input row's columns p, p + sw, p + 2 sw, ... The sums are made
// `sumWidth` columns wide (the output row rounded up to whole vectors of every build), the columns past the row
// reading zeros.
struct RowLayout {
    int64_t phaseLength = 0;
    int64_t floats = 0;
    int64_t sumWidth = 0;
    int64_t tapsAtOnce = 0;  // whole channels
    std::vector<int64_t> tapOffsets;  // per column-matrix row: where output column 0's input lies
};

RowLayout rowLayout(const ConvGeometry& g)
{
    RowLayout l;
    const int64_t paddedWidth = g.w + g.padLeft + g.padRight, window = g.kh * g.kw;
    l.sumWidth = (g.outW + 15) / 16 * 16;
    l.phaseLength = std::max((paddedWidth + g.sw - 1) / g.sw, l.sumWidth + g.dw * (g.kw - 1) / g.sw);
    l.floats = g.cg * g.kh * g.sw * l.phaseLength;
    l.tapsAtOnce = std::max<int64_t>(1, kTapsAtOnce / window) * window;
    l.tapOffsets.reserve(static_cast<size_t>(g.cg * g.kh * g.kw));
    for (int64_t c = 0; c < g.cg; ++c)
        for (int64_t i = 0; i < g.kh; ++i)
            for (int64_t j = 0; j < g.kw; ++j) {
                const int64_t column = g.dw * j;
                l.tapOffsets.push_back(((c * g.kh + i) * g.sw + column % g.sw) * l.phaseLength + column / g.sw);
            }
    return l;
}

// The rows under output row y of one image and group, split by phase; zero in the padding.
inline __attribute__((always_inline)) void packRows(const float* block, const ConvGeometry& g, int64_t y,
                                                    const RowLayout& l, float* pack)
{
    const int64_t L = l.phaseLength;
    for (int64_t c = 0; c < g.cg; ++c)
        for (int64_t i = 0; i < g.kh; ++i) {
            const int64_t r = g.sh * (g.bandStart + y) + g.dh * i - g.padTop;
            float* phases = pack + (c * g.kh + i) * g.sw * L;
            if (r < 0 || r >= g.h) {
                std::fill(phases, phases + g.sw * L, 0.0f);
                continue;
            }
            const float* src = block + (c * g.h + r) * g.w - g.padLeft;  // indexed by padded column
            for (int64_t p = 0; p < g.sw; ++p) {
                float* dst = phases + p * L;
                // Padded columns p + sw * t inside the input: padLeft <= p + sw * t < padLeft + w.
                const int64_t from = std::clamp<int64_t>((g.padLeft - p + g.sw - 1) / g.sw, 0, L);
                const int64_t to = std::clamp<int64_t>((g.padLeft + g.w - p + g.sw - 1) / g.sw, from, L);
                std::fill(dst, dst + from, 0.0f);
                if (g.sw == 1)
                    std::copy(src + from, src + to, dst + from);
                else if (g.sw == 2)
                    for (int64_t t = from; t < to; ++t)
                        dst[t] = src[p + 2 * t];
                else
                    for (int64_t t = from; t < to; ++t)
                        dst[t] = src[p + g.sw * t];
                std::fill(dst + to, dst + L, 0.0f);
            }
        }
}

// NV vectors of sums from column x0 for one block of output channels over `taps` taps, rows of `sums` `ldSums`
// apart: the sums start at zero when `first`, else at what the earlier taps left, and add the taps in order, as the
// matrix panel of the same build does.
template <class V, bool Fused, int NV>
inline __attribute__((always_inline)) void blockSums(const float* pack, const int64_t* offsets, int64_t taps,
                                                     const float* weights, int64_t x0, float* sums, int64_t ldSums,
                                                     bool first)
{
    constexpr int W = sizeof(V) / sizeof(float);
    // Set and stored one vector at a time, so that the sums stay in registers.
    V acc[kOutBlock][NV];
#pragma GCC unroll 4
    for (int o = 0; o < kOutBlock; ++o)
#pragma GCC unroll 4
        for (int q = 0; q < NV; ++q)
            acc[o][q] = V{};
    if (!first)
        for (int o = 0; o < kOutBlock; ++o)
            for (int q = 0; q < NV; ++q)
                std::memcpy(&acc[o][q], sums + o * ldSums + x0 + W * q, sizeof(V));
    for (int64_t t = 0; t < taps; ++t) {
        const float* in = pack + offsets[t] + x0;
        V f[NV];
#pragma GCC unroll 4
        for (int q = 0; q < NV; ++q)
            std::memcpy(&f[q], in + W * q, sizeof(V));
#pragma GCC unroll 4
        for (int o = 0; o < kOutBlock; ++o) {
            V wo;
            splat<Fused>(wo, weights[t * kOutBlock + o]);
#pragma GCC unroll 4
            for (int q = 0; q < NV; ++q)
                multiplyAdd<Fused>(acc[o][q], wo, f[q]);
        }
    }
#pragma GCC unroll 4
    for (int o = 0; o < kOutBlock; ++o)
#pragma GCC unroll 4
        for (int q = 0; q < NV; ++q)
            std::memcpy(sums + o * ldSums + x0 + W * q, &acc[o][q], sizeof(V));
}

// The sums of one output row of one image and group into `sums` (a row of sumWidth for each channel of the group's
// blocks): `weights` holds the group's blocks of kOutBlock channels, each K rows of kOutBlock weights (zero past the
// group's last channel). Taps go a few channels at a time, stretches of columns inside, blocks of channels inside
// those.
template <class V, bool Fused>
inline __attribute__((always_inline)) void rowBody(const float* block, const float* weights, const RowLayout& l,
                                                   const ConvGeometry& g, int64_t y, float* pack, float* sums)
{
    constexpr int W = sizeof(V) / sizeof(float);
    packRows(block, g, y, l, pack);
    const int64_t K = g.cg * g.kh * g.kw, ld = l.sumWidth, blocks = (g.og + kOutBlock - 1) / kOutBlock;
    for (int64_t t0 = 0; t0 < K; t0 += l.tapsAtOnce) {
        const int64_t taps = std::min(l.tapsAtOnce, K - t0);
        const int64_t* offsets = l.tapOffsets.data() + t0;
        int64_t x0 = 0;
        for (; x0 + kVectors * W <= ld; x0 += kVectors * W)
            for (int64_t b = 0; b < blocks; ++b)
                blockSums<V, Fused, kVectors>(pack, offsets, taps, weights + (b * K + t0) * kOutBlock, x0,
                                              sums + b * kOutBlock * ld, ld, t0 == 0);
        for (; x0 < ld; x0 += W)
            for (int64_t b = 0; b < blocks; ++b)
                blockSums<V, Fused, 1>(pack, offsets, taps, weights + (b * K + t0) * kOutBlock, x0,
                                       sums + b * kOutBlock * ld, ld, t0 == 0);
    }
}

using RowFn = void (*)(const float*, const float*, const RowLayout&, const ConvGeometry&, int64_t, float*, float*);

__attribute__((target("avx512f"))) void rowAvx512(const float* block, const float* weights, const RowLayout& l,
                                                   const ConvGeometry& g, int64_t y, float* pack, float* sums)
{
    rowBody<v16f, true>(block, weights, l, g, y, pack, sums);
}

__attribute__((target("avx2,fma"))) void rowAvx2(const float* block, const float* weights, const RowLayout& l,
                                                  const ConvGeometry& g, int64_t y, float* pack, float* sums)
{
    rowBody<v8f, true>(block, weights, l, g, y, pack, sums);
}

void rowBaseline(const float* block, const float* weights, const RowLayout& l, const ConvGeometry& g, int64_t y,
                 float* pack, float* sums)
{
    rowBody<v8f, false>(block, weights, l, g, y, pack, sums);
}

// The weights of every group in blocks of kOutBlock channels, tap-major within a block, so that a block's weights
// for one tap are adjacent; channels past a group's last are zero.
std::vector<float> blockedWeights(const float* w, const ConvGeometry& g)
{
    const int64_t K = g.cg * g.kh * g.kw, blocks = (g.og + kOutBlock - 1) / kOutBlock, groups = g.c / g.cg;
    std::vector<float> blocked(static_cast<size_t>(groups * blocks * K * kOutBlock), 0.0f);
    for (int64_t grp = 0; grp < groups; ++grp)
        for (int64_t o = 0; o < g.og; ++o)
            for (int64_t t = 0; t < K; ++t)
                blocked[static_cast<size_t>(((grp * blocks + o / kOutBlock) * K + t) * kOutBlock + o % kOutBlock)] =
                    w[(grp * g.og + o) * K + t];
    return blocked;
}

struct RowBuffer;

}  // namespace

bool fewOutputConvFits(const ConvGeometry& g)
{
    return g.kh * g.kw > 1 && g.og <= kFewOutputs && !(g.cg == 1 && g.og == 1) && g.outW > 0;
}

void fewOutputConv(const float* x, const float* w, const FloatBuffer* bias, const ConvFinish* finish,
                   const ConvGeometry& g, float* out)
{
    static const RowFn rowOf = widestBuild<RowFn>(rowAvx512, rowAvx2, rowBaseline);
    static const ConvFinish nothing(nullptr, nullptr, nullptr);
    const RowLayout layout = rowLayout(g);
    const std::vector<float> weights = blockedWeights(w, g);
    const int64_t K = g.cg * g.kh * g.kw, groups = g.c / g.cg, blocks = (g.og + kOutBlock - 1) / kOutBlock;
    const int64_t grain = std::max<int64_t>(1, kMatmulMinParallelProducts / std::max<int64_t>(1, g.og * K * g.outW));
    // Output rows are independent: a pool may take a share of them.
    parallelFor(g.n * groups * g.rows, grain, [&](int64_t from, int64_t to) {
        float* pack =
            threadBuffer<RowBuffer>(static_cast<size_t>(layout.floats + blocks * kOutBlock * layout.sumWidth));
        float* sums = pack + layout.floats;
        for (int64_t job = from; job < to; ++job) {
            const int64_t y = job % g.rows, grp = job / g.rows % groups, n = job / (g.rows * groups);
            rowOf(x + (n * g.c + grp * g.cg) * g.h * g.w, weights.data() + grp * blocks * K * kOutBlock, layout, g,
                  y, pack, sums);
            for (int64_t o = 0; o < g.og; ++o) {
                float* values = out + ((n * g.o + grp * g.og + o) * g.rows + y) * g.outW;
                std::copy_n(sums + o * layout.sumWidth, g.outW, values);
                if (bias)
                    (finish ? *finish : nothing).applyAfterAdding((*bias)[grp * g.og + o], values, g.outW);
                else if (finish)
                    finish->apply(values, g.outW);
            }
        }
    });
}

}  // namespace onnxi
