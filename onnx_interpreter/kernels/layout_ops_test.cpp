#include <gtest/gtest.h>

#include <limits>

#include "onnx_interpreter/test_support/tensor_literals.h"
#include "onnx_interpreter/kernels/layout_ops.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

TEST(Pad, ModesOnOneAxis)
{
    const Tensor x = F({1, 2, 3}, {3});
    struct Case {
        const char* mode;
        std::vector<int64_t> pads;
        std::vector<double> want;
    };
    const std::vector<Case> cases = {
        {"reflect", {2, 2}, {3, 2, 1, 2, 3, 2, 1}},
        {"edge", {2, 2}, {1, 1, 1, 2, 3, 3, 3}},
        {"constant", {2, 2}, {0, 0, 1, 2, 3, 0, 0}},
        {"wrap", {2, 2}, {2, 3, 1, 2, 3, 1, 2}},
        {"reflect", {5, 0}, {2, 1, 2, 3, 2, 1, 2, 3}},  // wider than the axis: mirrors back and forth
        {"constant", {-1, 0}, {2, 3}},
        {"edge", {0, -2}, {1}},
    };
    for (const Case& c : cases) {
        const Tensor y = opPad(x, c.pads, std::nullopt, c.mode, 0.0);
        EXPECT_EQ(values(y), c.want) << c.mode << " " << c.pads[0] << "," << c.pads[1];
        EXPECT_EQ(y.dtype, DType::float32);
    }
}

TEST(Pad, AxesSelectWhichDimsArePadded)
{
    const Tensor y = opPad(F({1, 2, 3, 4}, {2, 2}), {1, 1}, std::vector<int64_t>{-1}, "constant", 9.0);
    EXPECT_EQ(y.shape, (Shape{2, 4}));
    EXPECT_EQ(values(y), (std::vector<double>{9, 1, 2, 9, 9, 3, 4, 9}));
}

TEST(Pad, TwoDimensionalReflect)
{
    const Tensor y = opPad(F({1, 2, 3, 4, 5, 6}, {2, 3}), {1, 0, 0, 1}, std::nullopt, "reflect", 0.0);
    EXPECT_EQ(y.shape, (Shape{3, 4}));
    EXPECT_EQ(values(y), (std::vector<double>{4, 5, 6, 5, 1, 2, 3, 2, 4, 5, 6, 5}));
}

TEST(Pad, IntegerInputsBecomeInt64WithTruncatedConstant)
{
    const Tensor u = Tensor::fromUint8(Uint8Buffer(std::vector<uint8_t>{200, 7}), {2});
    const Tensor y = opPad(u, {1, 1}, std::nullopt, "constant", -2.7);
    EXPECT_EQ(y.dtype, DType::int64);
    EXPECT_EQ(values(y), (std::vector<double>{-2, 200, 7, -2}));
    EXPECT_THROW(opPad(u, {1, 1}, std::nullopt, "constant", std::numeric_limits<double>::infinity()), ArgumentError);
}

TEST(Pad, RejectsWhatHasNoAnswer)
{
    const Tensor one = F({5}, {1});
    const Tensor empty = F({}, {0});
    // A single element has no mirror image; an empty axis has no edge to copy or wrap.
    EXPECT_THROW(opPad(one, {1, 0}, std::nullopt, "reflect", 0.0), ArgumentError);
    EXPECT_THROW(opPad(empty, {0, 1}, std::nullopt, "edge", 0.0), ArgumentError);
    EXPECT_THROW(opPad(empty, {1, 0}, std::nullopt, "wrap", 0.0), ArgumentError);
    EXPECT_EQ(values(opPad(empty, {1, 1}, std::nullopt, "constant", 4.0)), (std::vector<double>{4, 4}));
    EXPECT_EQ(opPad(one, {0, 0}, std::nullopt, "reflect", 0.0).length(), 1);

    EXPECT_THROW(opPad(one, {1}, std::nullopt, "constant", 0.0), ArgumentError);
    EXPECT_THROW(opPad(one, {1, 1}, std::vector<int64_t>{1}, "constant", 0.0), ArgumentError);
    EXPECT_THROW(opPad(one, {1, 1, 1, 1}, std::vector<int64_t>{0, 0}, "constant", 0.0), ArgumentError);
    EXPECT_THROW(opPad(one, {-1, -1}, std::nullopt, "constant", 0.0), ArgumentError);
    EXPECT_THROW(opPad(one, {std::numeric_limits<int64_t>::max(), 1}, std::nullopt, "constant", 0.0),
                 ArgumentError);
    EXPECT_THROW(opPad(one, {int64_t{1} << 40, 0}, std::nullopt, "constant", 0.0), Error);
    EXPECT_THROW(opPad(one, {1, 1}, std::nullopt, "mirror", 0.0), UnsupportedError);
}

TEST(Flatten, ShapesAndSharedBuffer)
{
    const Tensor x = Tensor::zerosFloat({2, 3, 4});
    const std::vector<std::pair<int64_t, Shape>> cases = {{0, {1, 24}}, {-1, {6, 4}}, {3, {24, 1}}, {1, {2, 12}}};
    for (const auto& [axis, want] : cases) {
        const Tensor y = opFlatten(x, axis);
        EXPECT_EQ(y.shape, want) << axis;
        EXPECT_TRUE(y.floatData.sameStorage(x.floatData));
    }
    EXPECT_EQ(opFlatten(Tensor::zerosFloat({0, 5}), 1).shape, (Shape{0, 5}));
    EXPECT_EQ(opFlatten(Tensor::zerosFloat({0, 5}), 0).shape, (Shape{1, 0}));
    EXPECT_EQ(opFlatten(Tensor::zerosInt64({2, 3}), 1).dtype, DType::int64);
    EXPECT_THROW(opFlatten(x, 4), ArgumentError);
    EXPECT_THROW(opFlatten(x, -4), ArgumentError);
}

}  // namespace
