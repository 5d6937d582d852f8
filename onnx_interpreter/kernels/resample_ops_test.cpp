#include <gtest/gtest.h>

#include "onnx_interpreter/kernels/resample_ops.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

using Doubles = std::vector<double>;

Tensor iota(Shape s)
{
    Tensor t = Tensor::zerosFloat(std::move(s));
    for (int64_t i = 0; i < t.length(); ++i)
        t.floatData[i] = static_cast<float>(i);
    return t;
}

TEST(Resize, NearestModesAndCoordinateTransforms)
{
    struct Case {
        const char* what;
        Tensor x;
        std::string coord, mode, nearest;
        Doubles scales;
        Shape shape;
        Doubles want;
    };
    const Tensor row = F({10, 20, 30, 40}, {1, 1, 1, 4});
    const std::vector<Case> cases = {
        {"half_pixel 2x2 to 4x4: -0.25 and 0.25 round to 0, 0.75 to 1", F({1, 2, 3, 4}, {1, 1, 2, 2}), "half_pixel",
         "nearest", "round_prefer_floor", {1, 1, 2, 2}, {1, 1, 4, 4},
         {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        {"a tie at 1.5 prefers the floor", row, "asymmetric", "nearest", "round_prefer_floor", {1, 1, 1, 2},
         {1, 1, 1, 8}, {10, 10, 20, 20, 30, 30, 40, 40}},
        {"a tie at 1.5 prefers the ceiling, clamped at the end", row, "asymmetric", "nearest", "round_prefer_ceil",
         {1, 1, 1, 2}, {1, 1, 1, 8}, {10, 20, 20, 30, 30, 40, 40, 40}},
        {"floor and ceil", row, "asymmetric", "nearest", "ceil", {1, 1, 1, 1.5}, {1, 1, 1, 6},
         {10, 20, 30, 30, 40, 40}},
        {"upsample by 2 repeats 2x2 blocks", iota({1, 1, 3, 3}), "asymmetric", "nearest", "floor", {1, 1, 2, 2},
         {1, 1, 6, 6}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5,
                        3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 6, 6, 7, 7, 8, 8}},
        {"bilinear align_corners 2x2 to 3x3", F({0, 1, 2, 3}, {1, 1, 2, 2}), "align_corners", "linear", "",
         {1, 1, 1.5, 1.5}, {1, 1, 3, 3}, {0, 0.5, 1, 1, 1.5, 2, 2, 2.5, 3}},
        {"bilinear half_pixel clamps rows and columns at the border", F({0, 4}, {1, 1, 1, 2}), "half_pixel", "linear",
         "", {1, 1, 1, 2}, {1, 1, 1, 4}, {0, 1, 3, 4}},
        {"pytorch_half_pixel to length 1 samples coordinate 0", F({5, 7}, {1, 1, 1, 2}), "pytorch_half_pixel",
         "linear", "", {1, 1, 1, 0.5}, {1, 1, 1, 1}, {5}},
        {"rank 3 resizes the last dim", F({0, 2}, {1, 1, 2}), "asymmetric", "linear", "", {1, 1, 2}, {1, 1, 4},
         {0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        const Tensor y = opResize(c.x, c.coord, c.mode, c.nearest, c.scales);
        EXPECT_EQ(y.shape, c.shape) << c.what;
        EXPECT_EQ(values(y), c.want) << c.what;
    }
}

TEST(Resize, SizesGiveTheScaleAndAlignCornersToOneSamplesZero)
{
    const Tensor y = opResize(F({3, 9, 1, 1}, {1, 1, 2, 2}), "align_corners", "linear", "", std::nullopt,
                              std::vector<int64_t>{1, 1, 1, 1});
    EXPECT_EQ(values(y), (Doubles{3}));
    const Tensor z = opResize(F({0, 3}, {1, 1, 1, 2}), "asymmetric", "linear", "", std::nullopt,
                              std::vector<int64_t>{1, 1, 1, 3});
    EXPECT_NEAR(z.getD(1), 2.0, 1e-6);  // scale 3/2: output 1 reads coordinate 2/3
}

TEST(Resize, RejectsWhatItCannotDo)
{
    const Tensor x = iota({1, 1, 2, 2});
    EXPECT_THROW(opResize(x, "half_pixel", "nearest", "", std::nullopt), ArgumentError);
    EXPECT_THROW(opResize(x, "half_pixel", "nearest", "", Doubles{1, 2, 2, 2}), UnsupportedError);
    EXPECT_THROW(opResize(x, "half_pixel", "nearest", "", Doubles{2, 2}), ArgumentError);
    EXPECT_THROW(opResize(iota({1, 1, 1, 2, 2}), "half_pixel", "nearest", "", Doubles{1, 1, 1, 2, 2}),
                 UnsupportedError);
    EXPECT_THROW(opResize(x, "half_pixel", "nearest", "", Doubles{1, 1, 1e12, 1e12}), ArgumentError);
}

TEST(GridSample, SamplePointsPaddingAndRounding)
{
    struct Case {
        const char* what;
        Tensor x, grid;
        bool align;
        std::string mode, padding;
        Doubles want;
    };
    const Tensor plane = F({1, 2, 3, 4}, {1, 1, 2, 2});
    const Tensor row = F({10, 20, 30}, {1, 1, 1, 3});
    const std::vector<Case> cases = {
        {"(-1, -1) samples (-0.5, -0.5): only the corner pixel, weight 0.25", plane, F({-1, -1}, {1, 1, 1, 2}), false,
         "linear", "zeros", {0.25}},
        {"border padding clamps the corners", plane, F({-1, -1}, {1, 1, 1, 2}), false, "bilinear", "border", {1}},
        {"nearest rounds 0.5 to 0 and 1.5 to 2", row, F({-0.5, 0, 0.5, 0}, {1, 1, 2, 2}), true, "nearest", "zeros",
         {10, 30}},
        {"nearest outside the plane reads zero padding", row, F({3, 0}, {1, 1, 1, 2}), true, "nearest", "zeros", {0}},
        {"reflection folds -1 back to column 1", row, F({-2, 0}, {1, 1, 1, 2}), true, "linear", "reflection", {20}},
        {"the centre of a 2x2 plane", plane, F({0, 0}, {1, 1, 1, 2}), false, "linear", "zeros", {2.5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values(opGridSample(c.x, c.grid, c.align, c.mode, c.padding)), c.want) << c.what;
}

TEST(GridSample, FailsWithTheModeAndRankMessages)
{
    const Tensor x = iota({1, 1, 2, 2}), grid = F({0, 0}, {1, 1, 1, 2});
    try {
        opGridSample(x, grid, false, "bicubic", "zeros");
        FAIL();
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "GridSample: mode \"bicubic\" not supported");
    }
    try {
        opGridSample(iota({1, 1, 2, 2, 2}), F({0, 0, 0}, {1, 1, 1, 1, 3}), false, "linear", "zeros");
        FAIL();
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "GridSample: only 2-D (rank-4) inputs supported, got input rank 5 / grid rank 5");
    }
    EXPECT_THROW(opGridSample(x, F({0, 0, 0}, {1, 1, 1, 3}), false, "linear", "zeros"), ArgumentError);
}

TEST(RoiAlign, RegionsBinsAndModes)
{
    const Tensor x = iota({1, 1, 3, 3});
    RoiAlignOptions legacy;
    legacy.halfPixel = false;
    // A zero-size region is widened to 1 x 1; its one sample at (0.5, 0.5) averages the four top-left pixels.
    EXPECT_EQ(values(opRoiAlign(x, F({0, 0, 0, 0}, {1, 4}), I({0}), legacy)), (Doubles{2}));
    RoiAlignOptions maxMode = legacy;
    maxMode.max = true;
    EXPECT_EQ(values(opRoiAlign(x, F({0, 0, 0, 0}, {1, 4}), I({0}), maxMode)), (Doubles{1}));  // 0.25 * 4
    RoiAlignOptions bins;
    bins.outputHeight = 1;
    bins.outputWidth = 2;
    bins.samplingRatio = 1;
    // Half-pixel region (0.5..2.5) x (0.5..1.5): bin centres at x 1 and 2, y 1.
    EXPECT_EQ(values(opRoiAlign(x, F({1, 1, 3, 2}, {1, 4}), I({0}), bins)), (Doubles{4, 5}));
    EXPECT_THROW(opRoiAlign(x, F({0, 0, 1, 1}, {1, 4}), I({1}), legacy), ArgumentError);
    EXPECT_THROW(opRoiAlign(x, F({0, 0, 1, 1}, {1, 4}), I({0, 0}), legacy), ArgumentError);
}

}  // namespace
