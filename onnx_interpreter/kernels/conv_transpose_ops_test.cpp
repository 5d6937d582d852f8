#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "onnx_interpreter/kernels/conv_transpose_ops.h"

using namespace onnxi;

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

void expectClose(const Tensor& got, const Tensor& want, double tol = 1e-5)
{
    ASSERT_EQ(got.shape, want.shape);
    for (int64_t i = 0; i < got.length(); ++i)
        ASSERT_NEAR(got.floatData[i], want.floatData[i], tol) << "element " << i;
}

Tensor image(const Tensor& x, int64_t n)
{
    Shape s = x.shape;
    s[0] = 1;
    const int64_t size = shapeProduct(s);
    FloatBuffer b(size);
    std::copy_n(x.floatData.data() + n * size, size, b.data());
    return Tensor::fromFloat(b, s);
}

TEST(ConvTranspose, ProductAndDirectPathsAgree)
{
    const Tensor x = randomF({1, 2, 4, 4}, 1), w = randomF({2, 3, 3, 3}, 2), b = randomF({3}, 3);
    const IntVector ones{1, 1, 1, 1}, two{2, 2};
    const Tensor viaProduct = opConvTranspose(x, w, b, std::nullopt, 1, IntVector{1, 1}, std::nullopt, ones, two);
    ASSERT_EQ(viaProduct.shape, (Shape{1, 3, 8, 8}));
    const Tensor viaDirect =
        opConvTranspose(x, w, b, std::nullopt, 1, IntVector{1, 1}, IntVector{8, 8}, std::nullopt, two);
    expectClose(viaDirect, viaProduct);
}

// Strides equal to the kernel without pads (an upsampling layer) write each product term to its one output: with
// groups, odd sizes and more pixels than one block of the product, and in one dimension.
TEST(ConvTranspose, UpsamplingLayersMatchTheDirectPath)
{
    const Tensor x = randomF({1, 4, 13, 23}, 4), w = randomF({4, 3, 2, 2}, 5), b = randomF({6}, 6);
    const Tensor tiled = opConvTranspose(x, w, b, std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt,
                                         IntVector{2, 2});
    ASSERT_EQ(tiled.shape, (Shape{1, 6, 26, 46}));
    expectClose(tiled, opConvTranspose(x, w, b, std::nullopt, 2, std::nullopt, IntVector{26, 46}, std::nullopt,
                                       IntVector{2, 2}));
    const Tensor line = randomF({1, 3, 300}, 7), k = randomF({3, 2, 3}, 8);
    expectClose(opConvTranspose(line, k, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt,
                                IntVector{3}),
                opConvTranspose(line, k, std::nullopt, std::nullopt, 1, std::nullopt, IntVector{900}, std::nullopt,
                                IntVector{3}));
}

TEST(ConvTranspose, OddTotalPadGoesToTheBeginning)
{
    // Input 3, kernel 3, stride 2: full size 7; output_shape 4 leaves a total of 3, begin 2 and end 1.
    const Tensor x = randomF({1, 1, 3}, 4), w = randomF({1, 1, 3}, 5);
    const Tensor full = opConvTranspose(x, w, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt,
                                        std::nullopt, IntVector{2});
    const Tensor cut = opConvTranspose(x, w, std::nullopt, std::nullopt, 1, std::nullopt, IntVector{1, 1, 4},
                                       std::nullopt, IntVector{2});
    ASSERT_EQ(full.shape, (Shape{1, 1, 7}));
    ASSERT_EQ(cut.shape, (Shape{1, 1, 4}));
    for (int64_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(cut.floatData[i], full.floatData[i + 2]);
    // An output larger than the full size grows at the end.
    const Tensor grown = opConvTranspose(x, w, std::nullopt, std::nullopt, 1, std::nullopt, IntVector{8},
                                         std::nullopt, IntVector{2});
    ASSERT_EQ(grown.shape, (Shape{1, 1, 8}));
    for (int64_t i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(grown.floatData[i], full.floatData[i]);
    EXPECT_EQ(grown.floatData[7], 0.0f);
}

TEST(ConvTranspose, BatchesEqualSingleImagesWithGroupsAndDilations)
{
    const Tensor x = randomF({2, 4, 3, 5}, 6), w = randomF({4, 3, 2, 3}, 7), b = randomF({6}, 8);
    const IntVector dil{2, 1}, st{1, 2}, pads{1, 0, 0, 2};
    const Tensor both = opConvTranspose(x, w, b, dil, 2, std::nullopt, std::nullopt, pads, st);
    for (int64_t n = 0; n < 2; ++n) {
        const Tensor one = opConvTranspose(image(x, n), w, b, dil, 2, std::nullopt, std::nullopt, pads, st);
        expectClose(image(both, n), one);
    }
}

TEST(ConvTranspose, ZeroInputsSkipInfiniteWeightsOnTheDirectPath)
{
    const Tensor x = Tensor::zerosFloat({2, 1, 2, 2});
    const Tensor w = Tensor::filledFloat({1, 1, 2, 2}, std::numeric_limits<float>::infinity());
    const Tensor y = opConvTranspose(x, w, Tensor::filledFloat({1}, 0.25), std::nullopt, 1, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt);
    for (int64_t i = 0; i < y.length(); ++i)
        EXPECT_EQ(y.floatData[i], 0.25f);
}

TEST(ConvTranspose, ThreeSpatialDims)
{
    const Tensor x = Tensor::filledFloat({1, 1, 2, 2, 2}, 1), w = Tensor::filledFloat({1, 1, 2, 2, 2}, 1);
    const Tensor y = opConvTranspose(x, w, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt);
    ASSERT_EQ(y.shape, (Shape{1, 1, 3, 3, 3}));
    EXPECT_EQ(y.floatData[0], 1);
    EXPECT_EQ(y.floatData[13], 8);  // the centre gathers every input
}

TEST(ConvTranspose, RejectsInconsistentModels)
{
    const Tensor x = randomF({1, 4, 3, 3}, 9), w = randomF({4, 1, 3, 3}, 10);
    auto run = [&](const Tensor& xx, const Tensor& ww, int64_t group, OptionalInts pads, OptionalInts strides) {
        return opConvTranspose(xx, ww, std::nullopt, std::nullopt, group, std::nullopt, std::nullopt, pads, strides);
    };
    EXPECT_THROW(run(x, w, 0, std::nullopt, std::nullopt), ArgumentError);
    EXPECT_THROW(run(x, w, 3, std::nullopt, std::nullopt), ArgumentError);
    EXPECT_THROW(run(x, randomF({3, 1, 3, 3}, 11), 1, std::nullopt, std::nullopt), ArgumentError);
    EXPECT_THROW(run(x, w, 1, std::nullopt, IntVector{0, 1}), ArgumentError);
    EXPECT_THROW(run(x, w, 1, IntVector{3, 3, 3, 3}, std::nullopt), ArgumentError);
    EXPECT_THROW(run(x, w, 1, IntVector{1, 1}, std::nullopt), ArgumentError);
    // No channels, or an empty kernel, would divide by zero further in.
    EXPECT_THROW(run(randomF({1, 0, 3, 3}, 12), randomF({0, 1, 3, 3}, 13), 1, std::nullopt, std::nullopt),
                 ArgumentError);
    EXPECT_THROW(run(x, randomF({4, 1, 0, 3}, 14), 1, std::nullopt, std::nullopt), ArgumentError);
}

}  // namespace
