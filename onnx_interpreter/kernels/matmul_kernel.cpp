#include "onnx_interpreter/kernels/matmul_kernel.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Built with -ffp-contract=off: a fused multiply-add would change the documented rounding.

namespace onnxi {
namespace {

typedef float v4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));

inline v4 load4(const float* p)
{
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(float* dst, const float* lanes, int64_t count)
{
    std::memcpy(dst, lanes, static_cast<size_t>(count) * sizeof(float));
}

// One panel of w columns: packed holds k rows of v 4-float vectors, zero beyond w.
__attribute__((target_clones("avx2", "default"))) void panelProduct(const float* a, const float* packed, float* c,
                                                                        int64_t m, int64_t k, int64_t n, int64_t j0,
                                                                        int64_t w, int64_t v)
{
    int64_t i = 0;
    for (; i + 4 <= m; i += 4) {
        const float* a0 = a + i * k;
        int64_t j = 0;
        for (; 4 * j + 8 <= w; j += 2) {
            v8 acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
            for (int64_t t = 0; t < k; ++t) {
                v8 bv;
                std::memcpy(&bv, packed + (t * v + j) * 4, sizeof bv);
                acc0 += a0[t] * bv;
                acc1 += a0[k + t] * bv;
                acc2 += a0[2 * k + t] * bv;
                acc3 += a0[3 * k + t] * bv;
            }
            float* cr = c + i * n + j0 + 4 * j;
            std::memcpy(cr, &acc0, 32);
            std::memcpy(cr + n, &acc1, 32);
            std::memcpy(cr + 2 * n, &acc2, 32);
            std::memcpy(cr + 3 * n, &acc3, 32);
        }
        for (; j < v; ++j) {
            v4 acc[4] = {};
            for (int64_t t = 0; t < k; ++t) {
                const v4 bv = load4(packed + (t * v + j) * 4);
                for (int r = 0; r < 4; ++r)
                    acc[r] += a0[r * k + t] * bv;
            }
            const int64_t lanes = std::min<int64_t>(4, w - 4 * j);
            for (int r = 0; r < 4; ++r)
                storeLanes(c + (i + r) * n + j0 + 4 * j, reinterpret_cast<const float*>(&acc[r]), lanes);
        }
    }
    for (; i < m; ++i) {
        const float* ar = a + i * k;
        int64_t j = 0;
        for (; 4 * j + 8 <= w; j += 2) {
            v8 acc = {};
            for (int64_t t = 0; t < k; ++t) {
                v8 bv;
                std::memcpy(&bv, packed + (t * v + j) * 4, sizeof bv);
                acc += ar[t] * bv;
            }
            std::memcpy(c + i * n + j0 + 4 * j, &acc, 32);
        }
        for (; j < v; ++j) {
            v4 acc = {};
            for (int64_t t = 0; t < k; ++t)
                acc += ar[t] * load4(packed + (t * v + j) * 4);
            storeLanes(c + i * n + j0 + 4 * j, reinterpret_cast<const float*>(&acc), std::min<int64_t>(4, w - 4 * j));
        }
    }
}

}  // namespace

int64_t matmulPanelWidth(int64_t k)
{
    int64_t p = k > 0 ? 196608 / (4 * k) : 196608;
    p -= p % 4;
    return p < 4 ? 4 : p;
}

void matmulKernel(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset,
                  int64_t m, int64_t k, int64_t n)
{
    if (m == 1) {
        gemv(a, aOffset, b, bOffset, c, cOffset, k, n);
        return;
    }
    a += aOffset;
    b += bOffset;
    c += cOffset;
    if (n <= 0 || m <= 0)
        return;
    if (k == 0) {
        for (int64_t i = 0; i < m * n; ++i)
            c[i] = 0.0f;
        return;
    }
    const int64_t p = std::min(matmulPanelWidth(k), n);
    const int64_t vMax = (p + 3) / 4;
    std::vector<float> packed(static_cast<size_t>(k * vMax * 4));
    for (int64_t j0 = 0; j0 < n; j0 += p) {
        const int64_t w = std::min(p, n - j0);
        const int64_t v = (w + 3) / 4;
        for (int64_t t = 0; t < k; ++t) {
            float* row = packed.data() + t * v * 4;
            std::memcpy(row, b + t * n + j0, static_cast<size_t>(w) * sizeof(float));
            std::fill(row + w, row + v * 4, 0.0f);
        }
        panelProduct(a, packed.data(), c, m, k, n, j0, w, v);
    }
}

void gemv(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset, int64_t k,
          int64_t n)
{
    a += aOffset;
    b += bOffset;
    c += cOffset;
    int64_t j = 0;
    for (; j + 16 <= n; j += 16) {
        v4 acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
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
        v4 acc = {};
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
    v4 acc = {};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        acc += load4(a + i) * load4(b + i);
    double sum = ((double(acc[0]) + double(acc[1])) + double(acc[2])) + double(acc[3]);
    for (; i < count; ++i)
        sum += double(a[i]) * double(b[i]);
    return sum;
}

}  // namespace onnxi
