#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using onnxi::tensor_literals::values;

namespace {

Tensor randomF(Shape s, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1, 1);
    FloatBuffer b(shapeProduct(s));
    for (float& v : b)
        v = dist(gen);
    return Tensor::fromFloat(b, std::move(s));
}

// Plain 2-D convolution in double, straight from the definition.
Tensor reference(const Tensor& x, const Tensor& w, const std::optional<Tensor>& bias, int64_t group, IntVector pads,
                 IntVector strides, IntVector dil)
{
    const int64_t N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    const int64_t O = w.shape[0], Cg = w.shape[1], kh = w.shape[2], kw = w.shape[3], Og = O / group;
    const int64_t oh = (H + pads[0] + pads[2] - (kh - 1) * dil[0] - 1) / strides[0] + 1;
    const int64_t ow = (W + pads[1] + pads[3] - (kw - 1) * dil[1] - 1) / strides[1] + 1;
    Tensor y = Tensor::zerosFloat({N, O, oh, ow});
    for (int64_t n = 0; n < N; ++n)
        for (int64_t o = 0; o < O; ++o)
            for (int64_t r = 0; r < oh; ++r)
                for (int64_t c = 0; c < ow; ++c) {
                    double acc = bias ? bias->floatData[o] : 0.0;
                    for (int64_t l = 0; l < Cg; ++l)
                        for (int64_t i = 0; i < kh; ++i)
                            for (int64_t j = 0; j < kw; ++j) {
                                const int64_t yy = r * strides[0] + i * dil[0] - pads[0];
                                const int64_t xx = c * strides[1] + j * dil[1] - pads[1];
                                if (yy < 0 || yy >= H || xx < 0 || xx >= W)
                                    continue;
                                acc += static_cast<double>(x.floatData[((n * C + o / Og * Cg + l) * H + yy) * W + xx])
                                       * w.floatData[((o * Cg + l) * kh + i) * kw + j];
                            }
                    y.floatData[((n * O + o) * oh + r) * ow + c] = static_cast<float>(acc);
                }
    return y;
}

void expectClose(const Tensor& got, const Tensor& want, double tol = 1e-4)
{
    ASSERT_EQ(got.shape, want.shape);
    for (int64_t i = 0; i < got.length(); ++i)
        ASSERT_NEAR(got.floatData[i], want.floatData[i], tol) << "element " << i;
}

TEST(ResolvePads, AutoPadAndCeilMode)
{
    auto same = resolvePads("SAME_UPPER", {1}, {5}, {4}, std::nullopt, {1});
    EXPECT_EQ(same.out, (IntVector{5}));
    EXPECT_EQ(same.pads, (IntVector{1, 2}));
    EXPECT_EQ(resolvePads("SAME_LOWER", {1}, {5}, {4}, std::nullopt, {1}).pads, (IntVector{2, 1}));
    EXPECT_EQ(resolvePads("VALID", {1}, {7}, {3}, std::nullopt, {2}).out, (IntVector{3}));
    EXPECT_EQ(resolvePads("NOTSET", {1, 1}, {5, 5}, {2, 2}, std::nullopt, {2, 2}, true).out, (IntVector{3, 3}));
    // The last window would start inside the end padding, so ceil mode drops it.
    EXPECT_EQ(resolvePads("NOTSET", {1}, {4}, {2}, IntVector{0, 1}, {2}, true).out, (IntVector{2}));
    EXPECT_THROW(resolvePads("NOTSET", {1}, {4}, {2}, std::nullopt, {0}), ArgumentError);
    EXPECT_THROW(resolvePads("NOTSET", {1}, {2}, {5}, std::nullopt, {1}), ArgumentError);
    EXPECT_THROW(resolvePads("NOTSET", {1}, {4}, {2}, IntVector{1}, {1}), ArgumentError);
}

TEST(Conv, WinogradMatchesDirectOnOddSizes)
{
    const Tensor x = randomF({2, 3, 5, 7}, 1), w = randomF({4, 3, 3, 3}, 2), b = randomF({4}, 3);
    WinogradF2x2Plan plan = pretransformWinogradF2x2(w);
    const Tensor want = reference(x, w, b, 1, {1, 1, 1, 1}, {1, 1}, {1, 1});
    ConvScratch scratch;
    scratch.winogradPlan = &plan;
    expectClose(opConv(x, w, b, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch), want);
    EXPECT_EQ(plan.scratchSets[0].tileCapacity, 3 * 4);
    // A second, smaller run reuses the plan's scratch and still gives the right answer.
    const Tensor small = randomF({1, 3, 4, 4}, 4);
    expectClose(opConv(small, w, b, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch),
                reference(small, w, b, 1, {1, 1, 1, 1}, {1, 1}, {1, 1}));
    EXPECT_EQ(plan.scratchSets[0].tileCapacity, 3 * 4);
}

TEST(Conv, WinogradOnAWideImageRunsInBlocksOfTileRows)
{
    // 40 channels and 150 tiles per row: two tile rows per block, the last of the seven rows alone.
    const Tensor x = randomF({2, 40, 13, 299}, 8), w = randomF({40, 40, 3, 3}, 9), b = randomF({40}, 10);
    WinogradF2x2Plan plan = pretransformWinogradF2x2(w);
    ConvScratch scratch;
    scratch.winogradPlan = &plan;
    expectClose(opConv(x, w, b, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch),
                reference(x, w, b, 1, {1, 1, 1, 1}, {1, 1}, {1, 1}), 1e-3);
    EXPECT_EQ(plan.scratchSets[0].tileCapacity, 2 * 150);
}

TEST(Conv, DepthwiseWithATailOfColumns)
{
    const Tensor x = randomF({1, 3, 6, 9}, 5), w = randomF({3, 1, 3, 3}, 6), b = randomF({3}, 7);
    // Width 9, pads 1, kernel 3, stride 1 -> 9 columns; stride 2 with dilation 2 -> a short row.
    expectClose(opConv(x, w, b, "NOTSET", std::nullopt, 3, IntVector{1, 0, 1, 0}, std::nullopt),
                reference(x, w, b, 3, {1, 0, 1, 0}, {1, 1}, {1, 1}));
    expectClose(opConv(x, w, std::nullopt, "NOTSET", IntVector{2, 2}, 3, IntVector{2, 2, 2, 2}, IntVector{2, 1}),
                reference(x, w, std::nullopt, 3, {2, 2, 2, 2}, {2, 1}, {2, 2}));
}

// Each output is the bias, then every tap in row-major order (padding included), each product rounded and then
// added, whatever the row's width (full, partial and overlapping vector groups), the number of rows computed
// together and the strides.
TEST(Conv, DepthwiseSumsEachOutputInTapOrderBitForBit)
{
    struct Case {
        Shape x;
        int64_t k, pad;
        IntVector strides;
    };
    const std::vector<Case> cases = {{{1, 2, 7, 120}, 3, 1, {1, 1}}, {{1, 2, 6, 80}, 5, 2, {1, 1}},
                                     {{1, 3, 5, 40}, 3, 1, {1, 1}},  {{1, 2, 12, 80}, 5, 2, {2, 1}},
                                     {{1, 2, 6, 70}, 3, 1, {1, 2}},  {{2, 2, 1, 16}, 3, 1, {1, 1}},
                                     // The recogniser's planes: 12, 6 and 3 rows of a line's width / 4.
                                     {{2, 3, 12, 20}, 3, 1, {1, 1}}, {{1, 2, 12, 83}, 3, 1, {2, 1}},
                                     {{1, 3, 6, 37}, 3, 1, {1, 1}},  {{1, 2, 3, 9}, 3, 1, {1, 1}},
                                     {{1, 2, 3, 7}, 3, 1, {1, 1}},
                                     // 5 x 5 on a narrow line, and narrower than one vector.
                                     {{1, 3, 6, 37}, 5, 2, {1, 1}},  {{1, 2, 3, 7}, 5, 2, {1, 1}},
                                     // The detector's 7 x 7, wide and narrow.
                                     {{1, 2, 9, 45}, 7, 3, {1, 1}},  {{1, 2, 7, 5}, 7, 3, {1, 1}}};
    for (const Case& c : cases) {
        const int64_t C = c.x[1], H = c.x[2], W = c.x[3];
        const Tensor x = randomF(c.x, 31), w = randomF({C, 1, c.k, c.k}, 32), b = randomF({C}, 33);
        const IntVector pads(4, c.pad);
        const Tensor got = opConv(x, w, b, "NOTSET", std::nullopt, C, pads, c.strides);
        const int64_t oh = got.shape[2], ow = got.shape[3];
        std::vector<double> want;
        for (int64_t plane = 0; plane < c.x[0] * C; ++plane)
            for (int64_t r = 0; r < oh; ++r)
                for (int64_t col = 0; col < ow; ++col) {
                    float acc = b.floatData[plane % C];
                    for (int64_t i = 0; i < c.k; ++i)
                        for (int64_t j = 0; j < c.k; ++j) {
                            const int64_t yy = r * c.strides[0] + i - c.pad, xx = col * c.strides[1] + j - c.pad;
                            const bool inside = yy >= 0 && yy < H && xx >= 0 && xx < W;
                            const float product = (inside ? x.floatData[(plane * H + yy) * W + xx] : 0.0f)
                                                  * w.floatData[(plane % C * c.k + i) * c.k + j];
                            acc += product;
                        }
                    want.push_back(acc);
                }
        EXPECT_EQ(values(got), want) << shapeToString(c.x) << " kernel " << c.k << " strides "
                                     << shapeToString(c.strides);
    }
}

// A convolution with few outputs per group sums its taps as the column-matrix product does: from zero, channel by
// channel and tap by tap (padding included), fused where the processor's products fuse, then the bias. Cases: the
// detector's and recogniser's strides and windows, groups, dilations, rows narrower than a vector, odd widths,
// channel counts that leave a block part-filled, and more taps than are summed at a time.
TEST(Conv, FewOutputsSumInColumnOrderBitForBit)
{
    struct Case {
        Shape x, w;
        int64_t group;
        IntVector pads, strides, dilations;
    };
    const std::vector<Case> cases = {
        {{1, 5, 9, 40}, {6, 5, 3, 3}, 1, {1, 1, 1, 1}, {2, 2}, {1, 1}},
        {{2, 3, 12, 33}, {5, 3, 3, 3}, 1, {1, 1, 1, 1}, {2, 2}, {1, 1}},
        {{1, 4, 8, 30}, {3, 4, 2, 2}, 1, {0, 0, 0, 0}, {1, 1}, {1, 1}},
        {{1, 4, 8, 31}, {7, 4, 2, 2}, 1, {0, 0, 1, 1}, {1, 1}, {1, 1}},
        {{1, 4, 6, 7}, {4, 2, 3, 3}, 2, {1, 2, 0, 1}, {1, 2}, {2, 1}},
        {{1, 2, 5, 3}, {9, 2, 3, 2}, 1, {1, 1, 1, 1}, {1, 1}, {1, 2}},
        {{1, 20, 6, 50}, {10, 20, 3, 3}, 1, {1, 1, 1, 1}, {2, 2}, {1, 1}},
        {{1, 3, 7, 70}, {48, 3, 3, 3}, 1, {1, 1, 1, 1}, {3, 3}, {1, 1}},
    };
    const bool fused = matmulFusesMultiplyAdd();
    for (const Case& c : cases) {
        const Tensor x = randomF(c.x, 41), w = randomF(c.w, 42), b = randomF({c.w[0]}, 43);
        const Tensor got = opConv(x, w, b, "NOTSET", c.dilations, c.group, c.pads, c.strides);
        const int64_t C = c.x[1], H = c.x[2], W = c.x[3], Cg = c.w[1], kh = c.w[2], kw = c.w[3];
        const int64_t Og = c.w[0] / c.group, oh = got.shape[2], ow = got.shape[3];
        std::vector<double> want;
        for (int64_t n = 0; n < c.x[0]; ++n)
            for (int64_t o = 0; o < c.w[0]; ++o)
                for (int64_t r = 0; r < oh; ++r)
                    for (int64_t col = 0; col < ow; ++col) {
                        float acc = 0;
                        for (int64_t l = 0; l < Cg; ++l)
                            for (int64_t i = 0; i < kh; ++i)
                                for (int64_t j = 0; j < kw; ++j) {
                                    const int64_t yy = r * c.strides[0] + i * c.dilations[0] - c.pads[0];
                                    const int64_t xx = col * c.strides[1] + j * c.dilations[1] - c.pads[1];
                                    const bool inside = yy >= 0 && yy < H && xx >= 0 && xx < W;
                                    const float in =
                                        inside ? x.floatData[((n * C + o / Og * Cg + l) * H + yy) * W + xx] : 0.0f;
                                    const float wt = w.floatData[((o * Cg + l) * kh + i) * kw + j];
                                    acc = fused ? std::fma(wt, in, acc) : acc + wt * in;
                                }
                        want.push_back(acc + b.floatData[o]);
                    }
        EXPECT_EQ(values(got), want) << shapeToString(c.x) << " weight " << shapeToString(c.w);
    }
}

// Enough outputs per group for the column matrix.
TEST(Conv, ColumnMatrixWithGroupsStridesAndDilations)
{
    const Tensor x = randomF({2, 4, 7, 8}, 8), w = randomF({106, 2, 3, 2}, 9), b = randomF({106}, 10);
    const IntVector pads{1, 2, 0, 1};
    std::vector<float> small(3);  // too small: the call allocates its own
    ConvScratch scratch;
    scratch.workspace = &small;
    expectClose(opConv(x, w, b, "NOTSET", IntVector{2, 1}, 2, pads, IntVector{2, 3}, scratch),
                reference(x, w, b, 2, pads, {2, 3}, {2, 1}));
    std::vector<float> big(10000, 123.0f);  // stale contents must not leak into the result
    scratch.workspace = &big;
    expectClose(opConv(x, w, b, "NOTSET", IntVector{2, 1}, 2, pads, IntVector{2, 3}, scratch),
                reference(x, w, b, 2, pads, {2, 3}, {2, 1}));
}

TEST(Conv, PointwiseAndThreeByThreeWithoutPlan)
{
    const Tensor x = randomF({1, 5, 4, 6}, 11), w1 = randomF({3, 5, 1, 1}, 12), w3 = randomF({3, 5, 3, 3}, 13);
    expectClose(opConv(x, w1, std::nullopt, "NOTSET", std::nullopt, 1, std::nullopt, std::nullopt),
                reference(x, w1, std::nullopt, 1, {0, 0, 0, 0}, {1, 1}, {1, 1}));
    expectClose(opConv(x, w3, std::nullopt, "SAME_UPPER", std::nullopt, 1, std::nullopt, std::nullopt),
                reference(x, w3, std::nullopt, 1, {1, 1, 1, 1}, {1, 1}, {1, 1}));
}

TEST(Conv, OneDimensionalRunsAsTwoDimensional)
{
    const Tensor x = randomF({1, 2, 9}, 14), w = randomF({3, 2, 4}, 15);
    const Tensor y = opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 2}, std::nullopt);
    ASSERT_EQ(y.shape, (Shape{1, 3, 9}));
    Tensor x2 = x, w2 = w;
    x2.shape = {1, 2, 1, 9};
    w2.shape = {3, 2, 1, 4};
    Tensor want = reference(x2, w2, std::nullopt, 1, {0, 1, 0, 2}, {1, 1}, {1, 1});
    want.shape = {1, 3, 9};
    expectClose(y, want);
}

TEST(Conv, ThreeSpatialDimsDirect)
{
    // A 2x2x2 kernel of ones over a cube of ones with no padding sums 8 per output (times 2 channels).
    const Tensor x = Tensor::filledFloat({1, 2, 3, 3, 3}, 1), w = Tensor::filledFloat({1, 2, 2, 2, 2}, 1);
    const Tensor y = opConv(x, w, Tensor::filledFloat({1}, 0.5), "NOTSET", std::nullopt, 1,
                            IntVector{0, 0, 0, 1, 1, 1}, std::nullopt);
    ASSERT_EQ(y.shape, (Shape{1, 1, 3, 3, 3}));
    EXPECT_FLOAT_EQ(y.floatData[0], 16.5f);
    EXPECT_FLOAT_EQ(y.floatData[26], 2.5f);  // the far corner sees one input position
}

TEST(Conv, RejectsInconsistentModels)
{
    const Tensor x = randomF({1, 4, 5, 5}, 16), w = randomF({2, 2, 3, 3}, 17);
    EXPECT_THROW(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 0, std::nullopt, std::nullopt), ArgumentError);
    EXPECT_THROW(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, std::nullopt, std::nullopt), ArgumentError);
    EXPECT_THROW(opConv(x, randomF({3, 2, 3, 3}, 18), std::nullopt, "NOTSET", std::nullopt, 2, std::nullopt,
                        std::nullopt),
                 ArgumentError);
    EXPECT_THROW(opConv(x, w, randomF({3}, 19), "NOTSET", std::nullopt, 2, std::nullopt, std::nullopt),
                 ArgumentError);
    EXPECT_THROW(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 2, std::nullopt, IntVector{0, 1}),
                 ArgumentError);
    EXPECT_THROW(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 2, IntVector{1, 1}, std::nullopt),
                 ArgumentError);
    EXPECT_THROW(opConv(randomF({1, 4, 5}, 20), w, std::nullopt, "NOTSET", std::nullopt, 2, std::nullopt,
                        std::nullopt),
                 ArgumentError);
    // No channels, or an empty image, would divide by zero further in.
    EXPECT_THROW(opConv(randomF({1, 0, 5, 5}, 23), randomF({2, 0, 3, 3}, 24), std::nullopt, "NOTSET", std::nullopt, 1,
                        std::nullopt, std::nullopt),
                 ArgumentError);
    EXPECT_THROW(opConv(randomF({1, 4, 0, 5}, 25), w, std::nullopt, "SAME_UPPER", std::nullopt, 2, std::nullopt,
                        std::nullopt),
                 ArgumentError);
    // A plan made for other channel counts is not used.
    WinogradF2x2Plan other = pretransformWinogradF2x2(randomF({2, 3, 3, 3}, 21));
    const Tensor w4 = randomF({2, 4, 3, 3}, 22);
    ConvScratch scratch;
    scratch.winogradPlan = &other;
    expectClose(opConv(x, w4, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch),
                reference(x, w4, std::nullopt, 1, {1, 1, 1, 1}, {1, 1}, {1, 1}));
}

}  // namespace

namespace {

// Rows [start, end) of every [N, O] plane of a full convolution output.
Tensor rowsOf(const Tensor& full, int64_t start, int64_t end)
{
    const int64_t planes = full.shape[0] * full.shape[1], h = full.shape[2], w = full.shape[3];
    Tensor out = Tensor::zerosFloat({full.shape[0], full.shape[1], end - start, w});
    for (int64_t p = 0; p < planes; ++p)
        std::copy_n(full.floatData.data() + (p * h + start) * w, (end - start) * w,
                    out.floatData.data() + p * (end - start) * w);
    return out;
}

TEST(ConvBands, EachPathComputesExactlyTheRowsOfTheFullOutput)
{
    struct Case {
        const char* what;
        Shape x, w;
        int64_t group;
        IntVector pads, strides;
    };
    const std::vector<Case> cases = {
        {"column matrix, strided and padded", {2, 4, 9, 7}, {106, 2, 3, 2}, 2, {1, 0, 2, 1}, {2, 1}},
        {"few outputs, strided and padded", {2, 4, 9, 7}, {6, 2, 3, 2}, 2, {1, 0, 2, 1}, {2, 1}},
        {"depthwise", {1, 3, 8, 9}, {3, 1, 3, 3}, 3, {1, 1, 1, 1}, {1, 1}},
        {"1 x 1 with a band takes the column matrix", {1, 5, 6, 4}, {3, 5, 1, 1}, 1, {0, 0, 0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        const Tensor x = randomF(c.x, 11), w = randomF(c.w, 12), b = randomF({c.w[0]}, 13);
        const Tensor full = opConv(x, w, b, "NOTSET", std::nullopt, c.group, c.pads, c.strides);
        const int64_t h = full.shape[2];
        for (auto [start, end] : {std::pair<int64_t, int64_t>{0, h / 2}, {h / 2, h}, {1, 2}, {h, h}}) {
            ConvScratch band;
            band.bandStart = start;
            band.bandEnd = end;
            const Tensor got = opConv(x, w, b, "NOTSET", std::nullopt, c.group, c.pads, c.strides, band);
            ASSERT_EQ(got.shape, rowsOf(full, start, end).shape) << c.what;
            EXPECT_EQ(values(got), values(rowsOf(full, start, end))) << c.what << " rows " << start << ".." << end;
        }
        ConvScratch outside;
        outside.bandStart = 0;
        outside.bandEnd = h + 1;
        EXPECT_THROW(opConv(x, w, b, "NOTSET", std::nullopt, c.group, c.pads, c.strides, outside), ArgumentError)
            << c.what;
    }
}

TEST(ConvBands, WinogradIgnoresTheBand)
{
    const Tensor x = randomF({1, 2, 6, 6}, 21), w = randomF({3, 2, 3, 3}, 22);
    WinogradF2x2Plan plan = pretransformWinogradF2x2(w);
    ConvScratch s;
    s.winogradPlan = &plan;
    s.bandStart = 1;
    s.bandEnd = 2;
    EXPECT_EQ(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, s).shape,
              (Shape{1, 3, 6, 6}));
}

}  // namespace
