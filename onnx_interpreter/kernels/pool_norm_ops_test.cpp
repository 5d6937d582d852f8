#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "onnx_interpreter/test_support/tensor_literals.h"
#include "onnx_interpreter/kernels/pool_norm_ops.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Tensor iota(Shape s)
{
    Tensor t = Tensor::zerosFloat(std::move(s));
    for (int64_t i = 0; i < t.length(); ++i)
        t.floatData[i] = static_cast<float>(i);
    return t;
}

PoolOptions window(IntVector kernel, IntVector strides, OptionalInts pads = std::nullopt, bool ceil = false)
{
    PoolOptions o;
    o.kernel = std::move(kernel);
    o.strides = std::move(strides);
    o.pads = std::move(pads);
    o.ceilMode = ceil;
    return o;
}

TEST(MaxPool, CeilModeKeepsPartialWindows)
{
    const Tensor y = opMaxPool(iota({1, 1, 5, 5}), window({2, 2}, {2, 2}, std::nullopt, true));
    EXPECT_EQ(y.shape, (Shape{1, 1, 3, 3}));
    EXPECT_EQ(values(y), (std::vector<double>{6, 8, 9, 16, 18, 19, 21, 23, 24}));
    EXPECT_EQ(opMaxPool(iota({1, 1, 4}), window({2}, {2}, IntVector{0, 1}, true)).shape, (Shape{1, 1, 2}));
}

TEST(MaxPool, NaNIsIgnoredAndDilationsApply)
{
    EXPECT_EQ(values(opMaxPool(F({kNaN, 1}, {1, 1, 2}), window({2}, {1}))), (std::vector<double>{1}));
    PoolOptions dilated = window({2}, {1});
    dilated.dilations = IntVector{2};
    EXPECT_EQ(values(opMaxPool(F({5, 0, 1, 9}, {1, 1, 4}), dilated)), (std::vector<double>{5, 9}));
}

// The planar path, whose windows wholly inside the plane skip the bounds checks (and, for max pooling with unit
// column steps, go one tap at a time over a stretch of columns in vectors), gives bit for bit the values of the
// general path (the same plane with a third, unit dimension): padded edges, dilation, NaN, stretches shorter and
// longer than a vector.
TEST(Pool, PlanarWindowsEqualTheGeneralPath)
{
    for (const int64_t width : {11, 45}) {
        Tensor x = Tensor::zerosFloat({1, 2, 9, width});
        for (int64_t i = 0; i < x.length(); ++i)
            x.floatData[i] = static_cast<float>(std::sin(0.7 * double(i)) * 3);
        x.floatData[40] = kNaN;
        const Tensor x3 = x.reshape({1, 2, 9, width, 1});
        for (const int64_t dilation : {1, 2})
            for (const bool includePad : {false, true}) {
                PoolOptions o = window({3, 3}, {2, 1}, IntVector{1, 1, 1, 1});
                o.dilations = IntVector{dilation, dilation};
                o.countIncludePad = includePad;
                PoolOptions o3 = window({3, 3, 1}, {2, 1, 1}, IntVector{1, 1, 0, 1, 1, 0});
                o3.dilations = IntVector{dilation, dilation, 1};
                o3.countIncludePad = includePad;
                for (const bool max : {true, false}) {
                    const Tensor planar = max ? opMaxPool(x, o) : opAveragePool(x, o);
                    const Tensor general = max ? opMaxPool(x3, o3) : opAveragePool(x3, o3);
                    ASSERT_EQ(planar.length(), general.length());
                    for (int64_t i = 0; i < planar.length(); ++i) {
                        const float p = planar.floatData[i], g = general.floatData[i];
                        EXPECT_TRUE(std::isnan(p) ? std::isnan(g) : p == g)
                            << (max ? "max" : "average") << " width " << width << " dilation " << dilation
                            << " at " << i;
                    }
                }
            }
    }
}

TEST(AveragePool, PaddingCountsOnlyWhenAsked)
{
    const Tensor x = Tensor::filledFloat({1, 1, 3, 3}, 1);
    PoolOptions o = window({3, 3}, {1, 1}, IntVector{1, 1, 1, 1});
    EXPECT_FLOAT_EQ(opAveragePool(x, o).floatData[0], 1.0f);  // 4 values over 4
    o.countIncludePad = true;
    EXPECT_FLOAT_EQ(opAveragePool(x, o).floatData[0], 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(opAveragePool(x, o).floatData[4], 1.0f);
}

TEST(Pool, RejectsBadWindows)
{
    const Tensor x = iota({1, 1, 4, 4});
    EXPECT_THROW(opMaxPool(x, window({2, 2}, {0, 1})), ArgumentError);
    EXPECT_THROW(opMaxPool(x, window({2}, {1})), ArgumentError);
    EXPECT_THROW(opMaxPool(x, window({2, 2}, {1})), ArgumentError);
    EXPECT_THROW(opMaxPool(x, window({5, 5}, {1, 1})), ArgumentError);
    EXPECT_THROW(opAveragePool(F({1, 2}), window({1}, {1})), ArgumentError);
}

TEST(GlobalPool, KeepsRankAndIgnoresNaN)
{
    const Tensor y = opGlobalPool(iota({2, 3, 2, 2}), false);
    EXPECT_EQ(y.shape, (Shape{2, 3, 1, 1}));
    EXPECT_DOUBLE_EQ(y.getD(0), 1.5);
    EXPECT_EQ(opGlobalPool(F({kNaN, kNaN}, {1, 1, 2}), true).getD(0), -kInf);
    EXPECT_EQ(opGlobalPool(F({kNaN, 3}, {1, 1, 2}), true).getD(0), 3);
}

TEST(BatchNormalization, ZeroVarianceUsesEpsilon)
{
    const Tensor y = opBatchNormalization(F({1, 2, 3, 4}, {1, 2, 2}), F({1, 2}), F({0, 1}), F({0, 1}), F({0, 1}),
                                          1e-5);
    const float a = static_cast<float>(1 / std::sqrt(1e-5));
    EXPECT_FLOAT_EQ(y.floatData[0], a);
    EXPECT_FLOAT_EQ(y.floatData[2], static_cast<float>(3.0 * 2 / std::sqrt(1 + 1e-5) + 1 - 2 / std::sqrt(1 + 1e-5)));
    EXPECT_THROW(opBatchNormalization(F({1, 2}, {1, 2}), F({1}), F({0, 1}), F({0, 1}), F({0, 1}), 1e-5),
                 ArgumentError);
}

TEST(GroupNormalization, PerGroupPerChannelAndRejections)
{
    const Tensor x = iota({1, 32, 2});
    const Tensor perGroup = opGroupNormalization(x, Tensor::filledFloat({8}, 2), Tensor::filledFloat({8}, 1), 8, 0);
    const Tensor perChannel =
        opGroupNormalization(x, Tensor::filledFloat({32}, 2), Tensor::filledFloat({32}, 1), 8, 0);
    EXPECT_EQ(values(perGroup), values(perChannel));
    // Each group holds 0..7 shifted: mean 3.5, population variance 5.25.
    EXPECT_NEAR(perGroup.getD(0), 2 * (0 - 3.5) / std::sqrt(5.25) + 1, 1e-5);
    try {
        opGroupNormalization(x, Tensor::filledFloat({16}, 1), Tensor::filledFloat({16}, 0), 8, 1e-5);
        FAIL() << "a scale of 16 values was accepted";
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "GroupNormalization scale length 16 matches neither num_groups=8 nor channels=32");
    }
    EXPECT_THROW(opGroupNormalization(x, Tensor::filledFloat({5}, 1), Tensor::filledFloat({5}, 0), 5, 1e-5),
                 ArgumentError);
    EXPECT_THROW(opGroupNormalization(x, Tensor::filledFloat({32}, 1), Tensor::filledFloat({32}, 0), 0, 1e-5),
                 ArgumentError);
}

TEST(InstanceNormalization, StatisticsPerChannel)
{
    const Tensor y = opInstanceNormalization(F({1, 3, 10, 30}, {1, 2, 2}), F({1, 1}), F({0, 0}), 0);
    EXPECT_EQ(values(y), (std::vector<double>{-1, 1, -1, 1}));
}

}  // namespace
