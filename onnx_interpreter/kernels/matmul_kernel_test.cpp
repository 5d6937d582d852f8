#include "onnx_interpreter/kernels/matmul_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "onnx_interpreter/kernels/matmul_ops.h"
#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/pool/parallel_for.h"

using namespace onnxi;

namespace {

std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-3, 3);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// The documented order: single-precision products added one by one, starting from +0, each step rounded once
// where the product fuses its multiply-adds and twice otherwise.
float sequential(const std::vector<float>& a, const std::vector<float>& b, int64_t r, int64_t c, int64_t k, int64_t n,
                 bool fused = false)
{
    volatile float sum = 0;
    for (int64_t t = 0; t < k; ++t) {
        if (fused) {
            sum = std::fma(a[r * k + t], b[t * n + c], static_cast<float>(sum));
        } else {
            volatile float p = a[r * k + t] * b[t * n + c];
            sum = sum + p;
        }
    }
    return sum;
}

// Either rounding stays within the standard bound for k single-precision steps, k u / (1 - k u) times the sum of
// the products' magnitudes, of the exact sum: the two differ by no more than rounding.
void expectWithinRoundingOfExact(float got, const std::vector<float>& a, const std::vector<float>& b, int64_t r,
                                 int64_t c, int64_t k, int64_t n)
{
    double exact = 0, magnitude = 0;
    for (int64_t t = 0; t < k; ++t) {
        const double p = double(a[r * k + t]) * double(b[t * n + c]);
        exact += p;
        magnitude += std::fabs(p);
    }
    const double ku = double(k) * 0x1p-24;
    EXPECT_LE(std::fabs(got - exact), ku / (1 - ku) * magnitude) << r << "," << c << " of k=" << k;
}

bool bitEqual(float x, float y) { return std::memcmp(&x, &y, 4) == 0; }

}  // namespace

TEST(MatmulKernel, PanelWidths)
{
    const std::vector<std::pair<int64_t, int64_t>> cases{{1, 49152}, {3, 16384}, {64, 768}, {384, 128},
                                                         {768, 64},  {1000, 48}, {3072, 16}, {49152, 4}};
    for (auto [k, p] : cases)
        EXPECT_EQ(matmulPanelWidth(k), p) << "k=" << k;
}

TEST(MatmulKernel, EqualsSequentialSumsBitForBit)
{
    // Row counts and widths that leave every kind of remainder after the widest row groups and column tiles.
    const std::vector<std::array<int64_t, 3>> shapes{{5, 3, 10},  {4, 7, 8},   {9, 384, 130}, {2, 1, 3},
                                                     {3, 64, 771}, {6, 5, 45}, {7, 9, 63},   {8, 16, 64},
                                                     {15, 33, 100}, {17, 2, 33}, {24, 96, 120}, {120, 480, 1},
                                                     {37, 5, 1}};
    for (auto [m, k, n] : shapes) {
        const auto a = randomValues(static_cast<size_t>(m * k), 1), b = randomValues(static_cast<size_t>(k * n), 2);
        std::vector<float> c(static_cast<size_t>(m * n + 2), 99.0f);
        matmulKernel(a.data(), 0, b.data(), 0, c.data(), 1, m, k, n);
        EXPECT_EQ(c.front(), 99.0f);
        EXPECT_EQ(c.back(), 99.0f);
        for (int64_t r = 0; r < m; ++r)
            for (int64_t col = 0; col < n; ++col) {
                const float got = c[static_cast<size_t>(1 + r * n + col)];
                ASSERT_TRUE(bitEqual(got, sequential(a, b, r, col, k, n, matmulFusesMultiplyAdd())))
                    << m << "x" << k << "x" << n << " at " << r << "," << col;
                expectWithinRoundingOfExact(got, a, b, r, col, k, n);
            }
    }
}

// Many columns are shared out by columns, few columns (a small image's convolution) or one by rows; either way, and
// with the epilogue seeing each row once under its own number, the values are those of one thread.
TEST(MatmulKernel, ColumnsOrRowsSharedWithAPoolGiveTheSameValues)
{
    for (const auto& [m, k, n] :
         {std::tuple<int64_t, int64_t, int64_t>{24, 96, 4001}, {203, 96, 37}, {1000, 400, 1}}) {
        const auto a = randomValues(static_cast<size_t>(m * k), 3), b = randomValues(static_cast<size_t>(k * n), 4);
        std::vector<float> alone(static_cast<size_t>(m * n)), shared(alone.size());
        matmulKernel(a.data(), 0, b.data(), 0, alone.data(), 0, m, k, n);
        std::vector<std::atomic<int64_t>> finished(static_cast<size_t>(m));
        const ProductEpilogue count = [&](int64_t row, float* values, int64_t stretch) {
            EXPECT_EQ((values - shared.data()) / n, row);
            finished[static_cast<size_t>(row)] += stretch;
        };
        auto pool = GemmPool::spawn({}, 4);
        {
            const ParallelScope scope(pool.get());
            matmulKernel(a.data(), 0, b.data(), 0, shared.data(), 0, m, k, n, count);
        }
        EXPECT_EQ(shared, alone) << m << "x" << k << "x" << n;
        for (const auto& f : finished)
            EXPECT_EQ(f, n);
        for (int64_t col : {int64_t{0}, n / 2, n - 1})
            EXPECT_TRUE(bitEqual(shared[static_cast<size_t>((m - 1) * n + col)],
                                 sequential(a, b, m - 1, col, k, n, matmulFusesMultiplyAdd())));
    }
}

// Products too small to share (the heads of an attention block over eight text lines) are shared out whole; the
// values are those of one thread.
TEST(MatmulKernel, SmallBatchedProductsSharedWithAPoolGiveTheSameValues)
{
    const Tensor a = Tensor::fromFloat(FloatBuffer(randomValues(64 * 40 * 15, 5)), {8, 8, 40, 15});
    const Tensor b = Tensor::fromFloat(FloatBuffer(randomValues(64 * 15 * 40, 6)), {8, 8, 15, 40});
    const Tensor alone = opMatMul(a, b);
    auto pool = GemmPool::spawn({}, 4);
    const Tensor shared = [&] {
        const ParallelScope scope(pool.get());
        return opMatMul(a, b);
    }();
    ASSERT_EQ(shared.shape, alone.shape);
    EXPECT_TRUE(std::equal(shared.floatData.begin(), shared.floatData.end(), alone.floatData.begin(),
                           alone.floatData.end(), [](float x, float y) { return bitEqual(x, y); }));
}

// From A's transpose, each row's sum is the sequential one, for row counts with every kind of remainder after
// whole groups of vectors.
TEST(MatmulKernel, MatrixVectorFromTheTransposeEqualsSequentialSums)
{
    for (const auto& [m, k] : {std::pair<int64_t, int64_t>{1, 5}, {15, 7}, {16, 33}, {37, 480}, {130, 64}, {300, 9}}) {
        const auto a = randomValues(static_cast<size_t>(m * k), 7), b = randomValues(static_cast<size_t>(k), 8);
        std::vector<float> at(a.size());
        for (int64_t r = 0; r < m; ++r)
            for (int64_t t = 0; t < k; ++t)
                at[static_cast<size_t>(t * m + r)] = a[static_cast<size_t>(r * k + t)];
        std::vector<float> c(static_cast<size_t>(m + 1), 99.0f);
        matrixVectorTransposed(at.data(), b.data(), c.data(), m, k);
        EXPECT_EQ(c.back(), 99.0f);
        for (int64_t r = 0; r < m; ++r)
            ASSERT_TRUE(bitEqual(c[static_cast<size_t>(r)], sequential(a, b, r, 0, k, 1, matmulFusesMultiplyAdd())))
                << m << "x" << k << " row " << r;
    }
}

TEST(MatmulKernel, SingleRowTailColumnsAreSummedInDouble)
{
    const auto a = randomValues(50, 3), b = randomValues(300, 4);
    std::vector<float> c(6);
    matmulKernel(a.data(), 0, b.data(), 0, c.data(), 0, 1, 50, 6);
    for (int64_t col = 0; col < 4; ++col)
        EXPECT_TRUE(bitEqual(c[static_cast<size_t>(col)], sequential(a, b, 0, col, 50, 6)));
    for (int64_t col = 4; col < 6; ++col) {
        double sum = 0;
        for (int t = 0; t < 50; ++t)
            sum += double(a[static_cast<size_t>(t)]) * b[static_cast<size_t>(t * 6 + col)];
        EXPECT_TRUE(bitEqual(c[static_cast<size_t>(col)], static_cast<float>(sum)));
    }
}

TEST(MatmulKernel, EmptyInnerOrOuterDimensions)
{
    for (int64_t m : {1, 2}) {
        std::vector<float> c(6, 7.0f);
        matmulKernel(nullptr, 0, nullptr, 0, c.data(), 0, m, 0, 3);
        for (int64_t i = 0; i < m * 3; ++i)
            EXPECT_EQ(c[static_cast<size_t>(i)], 0.0f);
    }
    std::vector<float> c(1, 7.0f);
    const float a[2] = {1, 2};
    matmulKernel(a, 0, a, 0, c.data(), 0, 2, 1, 0);
    EXPECT_EQ(c[0], 7.0f);
}

TEST(DotProduct, LanesThenDoubleTail)
{
    const std::vector<float> a{1e8f, 1, -1e8f, 1, 0.1f, 0.2f}, b{1, 1, 1, 1, 3, 3};
    float lanes[4] = {};
    for (int i = 0; i < 4; ++i)
        lanes[i] = a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)];
    const double want = ((double(lanes[0]) + lanes[1]) + lanes[2]) + lanes[3] + double(a[4]) * 3 + double(a[5]) * 3;
    EXPECT_EQ(dotProduct(a.data(), 0, b.data(), 0, 6), want);
}
