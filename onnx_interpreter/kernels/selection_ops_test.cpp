#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "onnx_interpreter/test_support/tensor_literals.h"
#include "onnx_interpreter/kernels/selection_ops.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TopK, OrderAndTies)
{
    auto top = opTopK(F({1, 3, 3, 2}), 2, -1, true);
    EXPECT_EQ(values(top[0]), (std::vector<double>{3, 3}));
    EXPECT_EQ(values(top[1]), (std::vector<double>{1, 2}));
    auto bottom = opTopK(F({1, 3, 3, 2}), 2, 0, false);
    EXPECT_EQ(values(bottom[0]), (std::vector<double>{1, 2}));
    EXPECT_EQ(values(bottom[1]), (std::vector<double>{0, 3}));
    EXPECT_EQ(opTopK(F({0.0f, -0.0f}), 1, 0, true)[1].getI(0), 0);
}

TEST(TopK, NaNSortsAboveEverything)
{
    auto top = opTopK(F({1, kNaN, 5}), 1, 0, true);
    EXPECT_TRUE(std::isnan(top[0].getD(0)));
    EXPECT_EQ(top[1].getI(0), 1);
    EXPECT_EQ(values(opTopK(F({1, kNaN, 5}), 3, 0, false)[1]), (std::vector<double>{0, 2, 1}));
}

TEST(TopK, AlongAMiddleAxisAndIntegerValues)
{
    // [2, 3, 2]: the top 2 of each column of each batch.
    auto r = opTopK(F({1, 6, 5, 2, 3, 4, 9, 7, 8, 8, 7, 9}, {2, 3, 2}), 2, 1, true);
    EXPECT_EQ(r[0].shape, (Shape{2, 2, 2}));
    EXPECT_EQ(values(r[0]), (std::vector<double>{5, 6, 3, 4, 9, 9, 8, 8}));
    EXPECT_EQ(values(r[1]), (std::vector<double>{1, 0, 2, 2, 0, 2, 1, 1}));
    auto big = opTopK(I({16777217, 3}, {2}), 1, 0, true);
    EXPECT_EQ(big[0].dtype, DType::int64);
    EXPECT_EQ(big[0].getI(0), 16777217);
    const int64_t huge = (int64_t{1} << 60) + 1;
    EXPECT_EQ(opTopK(I({3, huge}, {2}), 1, 0, true)[0].getI(0), huge);
}

TEST(TopK, KIsChecked)
{
    EXPECT_THROW(opTopK(F({1, 2}), 3, 0, true), ArgumentError);
    EXPECT_THROW(opTopK(F({1, 2}), -1, 0, true), ArgumentError);
    EXPECT_THROW(opTopK(F({1, 2}), 1, 2, true), Error);
    EXPECT_EQ(opTopK(F({1, 2}), 0, 0, true)[0].length(), 0);
}

TEST(ArgMinMax, TieBreaksAndNaN)
{
    struct Case {
        std::vector<float> x;
        bool max, last;
        int64_t want;
    };
    const std::vector<Case> cases = {{{2, 5, 5, 1}, true, false, 1}, {{2, 5, 5, 1}, true, true, 2},
                                     {{3, 1, 1}, false, false, 1},   {{3, 1, 1}, false, true, 2},
                                     {{kNaN, 9}, true, false, 0},    {{1, kNaN, 0}, true, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(opArgMinMax(F(c.x), 0, true, c.max, c.last).getI(0), c.want);
}

TEST(ArgMinMax, ShapesAndEmptyAxis)
{
    const Tensor x = F({1, 9, 2, 8, 3, 4}, {2, 3});
    const Tensor k = opArgMinMax(x, 1, true, true, false);
    EXPECT_EQ(k.shape, (Shape{2, 1}));
    EXPECT_EQ(values(k), (std::vector<double>{1, 0}));
    EXPECT_EQ(opArgMinMax(x, -1, false, false, false).shape, (Shape{2}));
    EXPECT_THROW(opArgMinMax(Tensor::zerosFloat({2, 0}), 1, true, true, false), ArgumentError);
}

TEST(NonMaxSuppression, SuppressionThresholds)
{
    const Tensor same = F({0, 0, 1, 1, 0, 0, 1, 1}, {1, 2, 4});
    const Tensor scores = F({0.9f, 0.8f}, {1, 1, 2});
    EXPECT_EQ(values(opNonMaxSuppression(same, scores, false, 10, std::nullopt, 0.5)),
              (std::vector<double>{0, 0, 0}));

    // Touching at an edge only: no overlap, both kept even with iou threshold 0.
    const Tensor touching = F({0, 0, 1, 1, 0, 1, 1, 2}, {1, 2, 4});
    EXPECT_EQ(opNonMaxSuppression(touching, scores, false, 10, std::nullopt, 0.0).shape, (Shape{2, 3}));
    const Tensor overlapping = F({0, 0, 1, 1, 0, 0.9f, 1, 2}, {1, 2, 4});
    EXPECT_EQ(opNonMaxSuppression(overlapping, scores, false, 10, std::nullopt, 0.0).shape, (Shape{1, 3}));

    const Tensor halves = F({0.5f, 0.6f}, {1, 1, 2});
    EXPECT_EQ(values(opNonMaxSuppression(touching, halves, false, 10, 0.5, 0.5)), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(opNonMaxSuppression(touching, scores, false, 0, std::nullopt, 0.5).shape, (Shape{0, 3}));
    EXPECT_EQ(opNonMaxSuppression(touching, scores, false, 1, std::nullopt, 0.5).shape, (Shape{1, 3}));
}

TEST(NonMaxSuppression, CornersAreNormalisedAndCentreFormat)
{
    const Tensor flipped = F({1, 1, 0, 0, 0, 0, 1, 1}, {1, 2, 4});
    const Tensor scores = F({0.9f, 0.8f}, {1, 1, 2});
    EXPECT_EQ(opNonMaxSuppression(flipped, scores, false, 10, std::nullopt, 0.99).shape, (Shape{1, 3}));
    // Centre format [x, y, w, h]: the same unit box twice.
    const Tensor centred = F({0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 1, 1}, {1, 2, 4});
    EXPECT_EQ(opNonMaxSuppression(centred, scores, true, 10, std::nullopt, 0.5).shape, (Shape{1, 3}));
    EXPECT_THROW(opNonMaxSuppression(F({0, 0, 1}, {1, 1, 3}), scores, false, 10, std::nullopt, 0.5),
                 ArgumentError);
    EXPECT_THROW(opNonMaxSuppression(flipped, F({0.9f}, {1, 1, 1}), false, 10, std::nullopt, 0.5), ArgumentError);
}

TEST(ReduceMinMax, AxesAndKeepdims)
{
    const Tensor x = F({1, 5, 7, 2}, {2, 2});
    EXPECT_EQ(values(opReduceMinMax(x, std::vector<int64_t>{1}, true, true)), (std::vector<double>{5, 7}));
    EXPECT_EQ(opReduceMinMax(x, std::vector<int64_t>{1}, true, true).shape, (Shape{2, 1}));
    EXPECT_EQ(opReduceMinMax(x, std::vector<int64_t>{1}, false, true).shape, (Shape{2}));
    const Tensor all = opReduceMinMax(x, std::nullopt, true, true);
    EXPECT_EQ(all.shape, (Shape{1, 1}));
    EXPECT_EQ(all.getD(0), 7);
    EXPECT_EQ(values(opReduceMinMax(x, std::vector<int64_t>{-1, 1}, false, false)), (std::vector<double>{1, 2}));
    EXPECT_EQ(values(opReduceMinMax(F({kNaN, 3, 1}), std::nullopt, false, true)), (std::vector<double>{3}));
    EXPECT_THROW(opReduceMinMax(x, std::vector<int64_t>{5}, true, true), ArgumentError);
}

TEST(ReduceMinMax, EmptyAxisGivesInfinityOrFails)
{
    const Tensor y = opReduceMinMax(Tensor::zerosFloat({3, 0}), std::vector<int64_t>{1}, true, true);
    EXPECT_EQ(y.shape, (Shape{3, 1}));
    for (double v : values(y))
        EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
    EXPECT_THROW(opReduceMinMax(Tensor::zerosInt64({3, 0}), std::vector<int64_t>{1}, true, false), ArgumentError);
}

TEST(ReduceProd, AxesAndTypes)
{
    const Tensor x = F({1, 2, 3, 4}, {2, 2});
    const Tensor all = opReduceProd(x, std::nullopt, true);
    EXPECT_EQ(all.shape, (Shape{1, 1}));
    EXPECT_EQ(all.getD(0), 24);
    const Tensor none = opReduceProd(x, std::vector<int64_t>{}, true);
    EXPECT_EQ(none.shape, x.shape);
    EXPECT_EQ(values(none), values(x));
    const Tensor ints = opReduceProd(I({2, 3}, {2}), std::nullopt, true);
    EXPECT_EQ(ints.dtype, DType::int64);
    EXPECT_EQ(ints.shape, (Shape{1}));
    EXPECT_EQ(ints.getI(0), 6);
    EXPECT_EQ(values(opReduceProd(x, std::vector<int64_t>{0}, false)), (std::vector<double>{3, 8}));
}

}  // namespace
