#include "onnx_interpreter/kernels/matmul_kernel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "onnx_interpreter/kernels/thread_buffer.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/kernels/vector_lanes.h"
#include "onnx_interpreter/pool/parallel_for.h"

// Built with -ffp-contract=off: only the panels of the AVX2 and AVX-512 builds fuse, each product added with one
// rounding; the baseline build and the other kernels round the product and the sum apart.

namespace onnxi {
namespace {

inline v4f load4(const float* p)
{
    v4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Columns [0, w) of B (rows ldb apart) copied into strips of S columns, each strip k rows of S floats one after the
// other and zero beyond w, so that a tile reads its part of B as one sequential stream. B is read row by row.
template <int S>
inline __attribute__((always_inline)) void packStrips(const float* b, int64_t k, int64_t ldb, int64_t w,
                                                       float* packed)
{
    const int64_t whole = w / S * S;
    for (int64_t t = 0; t < k; ++t) {
        const float* row = b + t * ldb;
        float* out = packed + t * S;
        for (int64_t s = 0; s < whole; s += S)
            std::memcpy(out + s * k, row + s, S * sizeof(float));
        if (whole < w) {
            std::memcpy(out + whole * k, row + whole, static_cast<size_t>(w - whole) * sizeof(float));
            std::fill(out + whole * k + (w - whole), out + whole * k + S, 0.0f);
        }
    }
}

// R rows of A times one strip of two vectors whose rows are `stride` floats apart; the first `count` columns are
// stored in rows of C ldc floats apart.
template <class V, int R, bool Fused>
inline __attribute__((always_inline)) void tile(const float* a, int64_t k, const float* strip, int64_t stride,
                                                 float* c, int64_t ldc, int64_t count)
{
    constexpr int W = sizeof(V) / sizeof(float);
    // Zeroed and stored one whole vector at a time, so that the sums stay in registers: an array cleared or
    // copied as a whole would be kept in memory.
    V acc[R][2];
#pragma GCC unroll 12
    for (int r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = V{};
    for (int64_t t = 0; t < k; ++t, strip += stride) {
        V b0, b1;
        std::memcpy(&b0, strip, sizeof(V));
        std::memcpy(&b1, strip + W, sizeof(V));
#pragma GCC unroll 12
        for (int r = 0; r < R; ++r) {
            V ar;
            splat<Fused>(ar, a[r * k + t]);
            multiplyAdd<Fused>(acc[r][0], ar, b0);
            multiplyAdd<Fused>(acc[r][1], ar, b1);
        }
    }
#pragma GCC unroll 12
    for (int r = 0; r < R; ++r)
        for (int q = 0; q < 2; ++q) {
            const int64_t stored = std::clamp<int64_t>(count - q * W, 0, W);
            if (stored == W) {
                std::memcpy(c + r * ldc + q * W, &acc[r][q], sizeof(V));
            } else {
                float lanes[W];
                std::memcpy(lanes, &acc[r][q], sizeof(V));
                std::memcpy(c + r * ldc + q * W, lanes, static_cast<size_t>(stored) * sizeof(float));
            }
        }
}

// Where a panel's strips are read: packed, or for whole strips of a panel with few rows (each part of B is then
// used once or twice, not worth a copy) from B in place, only the last part strip packed.
struct PanelStrips {
    const float* b;
    int64_t ldb;
    const float* packed;
    int64_t inPlaceColumns;  // the columns read from B itself
};

// R rows over every strip of a panel w columns wide.
template <class V, int R, bool Fused>
inline __attribute__((always_inline)) void rowBlock(const float* a, int64_t k, const PanelStrips& strips, float* c,
                                                     int64_t ldc, int64_t w)
{
    constexpr int S = 2 * sizeof(V) / sizeof(float);
    int64_t j = 0;
    for (; j < strips.inPlaceColumns; j += S)
        tile<V, R, Fused>(a, k, strips.b + j, strips.ldb, c + j, ldc, S);
    for (; j < w; j += S)
        tile<V, R, Fused>(a, k, strips.packed + (j - strips.inPlaceColumns) * k, S, c + j, ldc,
                          std::min<int64_t>(S, w - j));
}

// C's columns [0, w) (c and b start at the panel's first column; their rows ldc and ldb floats apart), B's strips
// packed into `packed` where needed. Each block of rows goes to the epilogue (if any) as soon as it is done, while
// it is still in the L1 cache; rows are numbered for it from `firstRow`.
template <class V, int R, bool Fused>
inline __attribute__((always_inline)) void panelRows(const float* a, const float* b, int64_t ldb, float* c,
                                                      int64_t ldc, int64_t m, int64_t k, int64_t w, float* packed,
                                                      const ProductEpilogue* epilogue, int64_t firstRow)
{
    constexpr int S = 2 * sizeof(V) / sizeof(float);
    // B is read in place where a copy would not pay: few rows of A, or B already a block exactly the panel's width
    // (a block of a column matrix, small enough to stay in the cache).
    const int64_t inPlace = m <= 2 * R || ldb == w ? w / S * S : 0;
    packStrips<S>(b + inPlace, k, ldb, w - inPlace, packed);
    const PanelStrips strips{b, ldb, packed, inPlace};
    const auto finish = [&](int64_t i, int64_t rows) {
        if (epilogue)
            for (int64_t r = i; r < i + rows; ++r)
                (*epilogue)(firstRow + r, c + r * ldc, w);
    };
    int64_t i = 0;
    for (; i + R <= m; i += R) {
        rowBlock<V, R, Fused>(a + i * k, k, strips, c + i * ldc, ldc, w);
        finish(i, R);
    }
    if (R > 4 && i + 4 <= m) {
        rowBlock<V, 4, Fused>(a + i * k, k, strips, c + i * ldc, ldc, w);
        finish(i, 4);
        i += 4;
    }
    for (; i + 2 <= m; i += 2) {
        rowBlock<V, 2, Fused>(a + i * k, k, strips, c + i * ldc, ldc, w);
        finish(i, 2);
    }
    if (i < m) {
        rowBlock<V, 1, Fused>(a + i * k, k, strips, c + i * ldc, ldc, w);
        finish(i, 1);
    }
}

__attribute__((target("avx512f"))) void panelAvx512(const float* a, const float* b, int64_t ldb, float* c,
                                                     int64_t ldc, int64_t m, int64_t k, int64_t w, float* packed,
                                                     const ProductEpilogue* epilogue, int64_t firstRow)
{
    panelRows<v16f, 8, true>(a, b, ldb, c, ldc, m, k, w, packed, epilogue, firstRow);
}

__attribute__((target("avx2,fma"))) void panelAvx2(const float* a, const float* b, int64_t ldb, float* c,
                                                    int64_t ldc, int64_t m, int64_t k, int64_t w, float* packed,
                                                    const ProductEpilogue* epilogue, int64_t firstRow)
{
    panelRows<v8f, 6, true>(a, b, ldb, c, ldc, m, k, w, packed, epilogue, firstRow);
}

void panelBaseline(const float* a, const float* b, int64_t ldb, float* c, int64_t ldc, int64_t m, int64_t k,
                   int64_t w, float* packed, const ProductEpilogue* epilogue, int64_t firstRow)
{
    panelRows<v8f, 4, false>(a, b, ldb, c, ldc, m, k, w, packed, epilogue, firstRow);
}

// The widest vectors the processor has, with as many row accumulators as its registers hold.
using PanelFn = void (*)(const float*, const float*, int64_t, float*, int64_t, int64_t, int64_t, int64_t, float*,
                        const ProductEpilogue*, int64_t);

PanelFn chosenPanel()
{
    static const PanelFn panel = widestBuild<PanelFn>(panelAvx512, panelAvx2, panelBaseline);
    return panel;
}

struct PackingBuffer;

// Up to eight vectors of rows of C[m] = A * b from A's transpose: each step adds one product to each lane, so
// every sum keeps its order over t, and is rounded as the panels of the same build round it.
template <class V, bool Fused>
inline __attribute__((always_inline)) void transposedBody(const float* at, const float* b, float* c, int64_t m,
                                                          int64_t k)
{
    constexpr int64_t W = sizeof(V) / sizeof(float), kGroup = 8 * W;
    int64_t r0 = 0;
    for (; r0 + W <= m; r0 += kGroup) {
        const int64_t vectors = std::min<int64_t>(8, (m - r0) / W);
        V acc[8] = {};
        for (int64_t t = 0; t < k; ++t) {
            const float* row = at + t * m + r0;
            V bt;
            splat<Fused>(bt, b[t]);
            for (int64_t q = 0; q < vectors; ++q) {
                V column;
                std::memcpy(&column, row + q * W, sizeof column);
                multiplyAdd<Fused>(acc[q], column, bt);
            }
        }
        std::memcpy(c + r0, acc, static_cast<size_t>(vectors * W) * sizeof(float));
        if (vectors < 8) {
            r0 += vectors * W;
            break;
        }
    }
    for (; r0 < m; ++r0) {
        float acc = 0;
        for (int64_t t = 0; t < k; ++t)
            acc = Fused ? __builtin_fmaf(at[t * m + r0], b[t], acc) : acc + at[t * m + r0] * b[t];
        c[r0] = acc;
    }
}

__attribute__((target("avx512f"))) void transposedAvx512(const float* at, const float* b, float* c, int64_t m,
                                                          int64_t k)
{
    transposedBody<v16f, true>(at, b, c, m, k);
}

__attribute__((target("avx2,fma"))) void transposedAvx2(const float* at, const float* b, float* c, int64_t m,
                                                         int64_t k)
{
    transposedBody<v8f, true>(at, b, c, m, k);
}

void transposedBaseline(const float* at, const float* b, float* c, int64_t m, int64_t k)
{
    transposedBody<v4f, false>(at, b, c, m, k);
}

using TransposedFn = void (*)(const float*, const float*, float*, int64_t, int64_t);

// Shares of a product: 32 columns (the widest tile's two vectors) or 32 rows, so that each share packs its part
// of B for enough products to be worth the copy.
constexpr int64_t kColumnUnit = 32;
constexpr int64_t kRowUnit = 32;

// Columns from .. to - 1 of C = A * B (rows of B ldb floats apart, of C ldc), B packed panel by panel (a panel of
// k rows and p columns is about the size of the L2 cache and is reused by every row group of A).
// Rows are numbered for the epilogue from `firstRow`, the row of C that c starts at.
void productColumns(const float* a, const float* b, int64_t ldb, float* c, int64_t ldc, int64_t m, int64_t k,
                    int64_t from, int64_t to, const ProductEpilogue* epilogue, int64_t firstRow = 0)
{
    const PanelFn panel = chosenPanel();
    // Panels of about equal width, so that no narrow last panel runs at the speed of its narrow tiles.
    const int64_t widest = std::min(matmulPanelWidth(k), to - from);
    const int64_t panels = (to - from + widest - 1) / widest;
    const int64_t p = std::min(widest, ((to - from + panels - 1) / panels + 3) / 4 * 4);
    // Room for the widest build's strips of 32 columns.
    float* packed = threadBuffer<PackingBuffer>(static_cast<size_t>(k * ((p + 31) / 32 * 32)));
    for (int64_t j0 = from; j0 < to; j0 += p) {
        const int64_t w = std::min(p, to - j0);
        panel(a, b + j0, ldb, c + j0, ldc, m, k, w, packed, epilogue, firstRow);
    }
}

}  // namespace

bool matmulFusesMultiplyAdd() { return chosenPanel() != panelBaseline; }

int64_t matmulPanelWidth(int64_t k)
{
    int64_t p = k > 0 ? 196608 / (4 * k) : 196608;
    p -= p % 4;
    return p < 4 ? 4 : p;
}

namespace {

void product(const float* a, const float* b, float* c, int64_t m, int64_t k, int64_t n,
             const ProductEpilogue* epilogue)
{
    if (n <= 0 || m <= 0)
        return;
    if (m == 1 || k == 0) {
        if (m == 1)
            gemv(a, 0, b, 0, c, 0, k, n);
        else
            std::fill(c, c + m * n, 0.0f);
        if (epilogue)
            for (int64_t r = 0; r < m; ++r)
                (*epilogue)(r, c + r * n, n);
        return;
    }
    // Columns are independent, and so are rows, so a pool may take a share of either; the values stay the same.
    // A product with few columns (a convolution of a small image) is shared by rows.
    const int64_t columnUnits = (n + kColumnUnit - 1) / kColumnUnit, rowUnits = (m + kRowUnit - 1) / kRowUnit;
    if (rowUnits > columnUnits) {
        const int64_t grain = std::max<int64_t>(1, kMatmulMinParallelProducts / (kRowUnit * k * n));
        parallelFor(rowUnits, grain, [&](int64_t from, int64_t to) {
            const int64_t r0 = from * kRowUnit, r1 = std::min(m, to * kRowUnit);
            productColumns(a + r0 * k, b, n, c + r0 * n, n, r1 - r0, k, 0, n, epilogue, r0);
        });
        return;
    }
    const int64_t grain = std::max<int64_t>(1, kMatmulMinParallelProducts / (m * k * kColumnUnit));
    parallelFor(columnUnits, grain, [&](int64_t from, int64_t to) {
        productColumns(a, b, n, c, n, m, k, from * kColumnUnit, std::min(n, to * kColumnUnit), epilogue);
    });
}

}  // namespace

void matmulKernel(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset,
                  int64_t m, int64_t k, int64_t n)
{
    product(a + aOffset, b + bOffset, c + cOffset, m, k, n, nullptr);
}

void matmulKernel(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset,
                  int64_t m, int64_t k, int64_t n, const ProductEpilogue& epilogue)
{
    product(a + aOffset, b + bOffset, c + cOffset, m, k, n, &epilogue);
}

void matmulBlock(const float* a, const float* b, int64_t ldb, float* c, int64_t ldc, int64_t m, int64_t k,
                 int64_t n, const ProductEpilogue* epilogue)
{
    if (n <= 0 || m <= 0)
        return;
    if (k == 0) {
        for (int64_t r = 0; r < m; ++r) {
            std::fill(c + r * ldc, c + r * ldc + n, 0.0f);
            if (epilogue)
                (*epilogue)(r, c + r * ldc, n);
        }
        return;
    }
    productColumns(a, b, ldb, c, ldc, m, k, 0, n, epilogue);
}

void matrixVectorTransposed(const float* at, const float* b, float* c, int64_t m, int64_t k)
{
    static const TransposedFn transposed =
        widestBuild<TransposedFn>(transposedAvx512, transposedAvx2, transposedBaseline);
    transposed(at, b, c, m, k);
}

void gemv(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset, int64_t k,
          int64_t n)
{
    a += aOffset;
    b += bOffset;
    c += cOffset;
    int64_t j = 0;
    for (; j + 16 <= n; j += 16) {
        v4f acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
        for (int64_t t = 0; t < k; ++t) {
            const float* row = b + t * n + j;
            const float at = a[t];
            acc0 += at * load4(row);
            acc1 += at * load4(row + 4);
            acc2 += at * load4(row + 8);
            acc3 += at * load4(row + 12);
        }
        std::memcpy(c + j, &acc0, 16);
        std::memcpy(c + j + 4, &acc1, 16);
        std::memcpy(c + j + 8, &acc2, 16);
        std::memcpy(c + j + 12, &acc3, 16);
    }
    for (; j + 4 <= n; j += 4) {
        v4f acc = {};
        for (int64_t t = 0; t < k; ++t)
            acc += a[t] * load4(b + t * n + j);
        std::memcpy(c + j, &acc, 16);
    }
    for (; j < n; ++j) {
        double sum = 0;
        for (int64_t t = 0; t < k; ++t)
            sum += double(a[t]) * double(b[t * n + j]);
        c[j] = static_cast<float>(sum);
    }
}

double dotProduct(const float* a, int64_t aOffset, const float* b, int64_t bOffset, int64_t count)
{
    a += aOffset;
    b += bOffset;
    v4f acc = {};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        acc += load4(a + i) * load4(b + i);
    double sum = ((double(acc[0]) + double(acc[1])) + double(acc[2])) + double(acc[3]);
    for (; i < count; ++i)
        sum += double(a[i]) * double(b[i]);
    return sum;
}

}  // namespace onnxi
