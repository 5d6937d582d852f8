#include <gtest/gtest.h>

#include <limits>

#include "onnx_interpreter/test_support/tensor_literals.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/indexing_ops.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ScatterND, LaterTuplesWinAndNegativeIndices)
{
    const Tensor data = Tensor::zerosFloat({4, 2});
    const Tensor y = opScatterND(data, I({1, 1}, {2, 1}), F({1, 1, 2, 2}, {2, 2}));
    EXPECT_EQ(values(y), (std::vector<double>{0, 0, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(values(data), std::vector<double>(8, 0.0));  // the input is left alone
    EXPECT_EQ(values(opScatterND(data, I({-1}, {1, 1}), F({7, 8}, {1, 2}))),
              (std::vector<double>{0, 0, 0, 0, 0, 0, 7, 8}));
    const Tensor i8 = Tensor::fromInt8(Int8Buffer(std::vector<int8_t>{1, 2, 3}), {3});
    const Tensor z = opScatterND(i8, I({0}, {1, 1}), I({-9}, {1}));
    EXPECT_EQ(z.dtype, DType::int64);
    EXPECT_EQ(values(z), (std::vector<double>{-9, 2, 3}));
}

TEST(ScatterND, RejectsBadIndicesAndShapes)
{
    const Tensor data = Tensor::zerosFloat({4, 2});
    EXPECT_THROW(opScatterND(data, I({4}, {1, 1}), F({1, 1}, {1, 2})), ArgumentError);
    EXPECT_THROW(opScatterND(data, I({-5}, {1, 1}), F({1, 1}, {1, 2})), ArgumentError);
    EXPECT_THROW(opScatterND(data, I({}, {1, 0}), F({}, {1, 4, 2})), ArgumentError);      // depth 0
    EXPECT_THROW(opScatterND(data, I({0, 0, 0}, {1, 3}), F({1}, {1})), ArgumentError);   // deeper than data
    EXPECT_THROW(opScatterND(data, I({1}, {1, 1}), F({1}, {1, 1})), ArgumentError);      // short update block
    EXPECT_THROW(opScatterND(data, Tensor::scalarInt(0), F({1, 1}, {2})), ArgumentError);
}

TEST(GatherElements, AxesAndNegativeIndex)
{
    const Tensor data = F({1, 2, 3, 4}, {2, 2});
    EXPECT_EQ(values(opGatherElements(data, I({0, 0, 1, 0}, {2, 2}), 1)), (std::vector<double>{1, 1, 4, 3}));
    EXPECT_EQ(values(opGatherElements(data, I({1, 0}, {1, 2}), 0)), (std::vector<double>{3, 2}));
    EXPECT_EQ(values(opGatherElements(data, I({-1, -1}, {2, 1}), 1)), (std::vector<double>{2, 4}));
    EXPECT_THROW(opGatherElements(data, I({2, 0}, {1, 2}), 0), ArgumentError);
    EXPECT_THROW(opGatherElements(data, I({0, 0, 0}, {1, 3}), 0), ArgumentError);  // beyond data's columns
    EXPECT_THROW(opGatherElements(data, I({0}, {1}), 0), ArgumentError);
}

TEST(Unflatten, WrapsInTheFirstDimension)
{
    EXPECT_EQ(unflatten(5, {2, 3}), (Shape{1, 2}));
    EXPECT_EQ(unflatten(7, {2, 3}), (Shape{0, 1}));
    EXPECT_EQ(unflatten(3, {0, 4}), (Shape{0, 3}));
}

TEST(Tile, RepeatsEachAxis)
{
    const Tensor y = opTile(F({1, 2}, {1, 2}), {2, 2});
    EXPECT_EQ(y.shape, (Shape{2, 4}));
    EXPECT_EQ(values(y), (std::vector<double>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(opTile(F({1, 2}, {1, 2}), {0, 3}).shape, (Shape{0, 6}));
    EXPECT_EQ(opTile(Tensor::zerosFloat({0, 2}), {3, 1}).shape, (Shape{0, 2}));
    EXPECT_EQ(opTile(I({5}, {1}), {3}).dtype, DType::int64);
    EXPECT_THROW(opTile(F({1, 2}, {1, 2}), {2}), ArgumentError);
    EXPECT_THROW(opTile(F({1, 2}, {1, 2}), {-1, 1}), ArgumentError);
    EXPECT_THROW(opTile(F({1, 2}, {1, 2}), {int64_t{1} << 62, 8}), Error);
}

TEST(Trilu, TrianglesAndBatches)
{
    const Tensor ones = Tensor::filledFloat({3, 3}, 1);
    EXPECT_EQ(values(opTrilu(ones, 1, true)), (std::vector<double>{0, 1, 1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(values(opTrilu(ones, -1, false)), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    const Tensor two = opTrilu(Tensor::filledFloat({2, 3, 3}, 1), 0, true);
    EXPECT_EQ(values(two)[9 + 3], 0);
    EXPECT_EQ(values(two)[9 + 4], 1);
    EXPECT_EQ(opTrilu(Tensor::zerosFloat({3, 0, 5}), 0, true).shape, (Shape{3, 0, 5}));
    EXPECT_THROW(opTrilu(F({1, 2}), 0, true), ArgumentError);
}

TEST(NonZero, CoordinatesInFlatOrder)
{
    const Tensor y = opNonZero(F({0, 1, kNaN, -0.0f}, {2, 2}));
    EXPECT_EQ(y.shape, (Shape{2, 2}));
    EXPECT_EQ(values(y), (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(opNonZero(Tensor::scalarFloat(5)).shape, (Shape{1, 1}));
    EXPECT_EQ(opNonZero(Tensor::scalarFloat(5)).getI(0), 0);
    EXPECT_EQ(opNonZero(Tensor::zerosFloat({3})).shape, (Shape{1, 0}));
}

TEST(CumSum, ModesAndFloat32RunningSum)
{
    const Tensor x = F({1, 2, 3});
    EXPECT_EQ(values(opCumSum(x, 0, false, false)), (std::vector<double>{1, 3, 6}));
    EXPECT_EQ(values(opCumSum(x, 0, true, false)), (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(values(opCumSum(x, 0, false, true)), (std::vector<double>{6, 5, 3}));
    EXPECT_EQ(values(opCumSum(x, -1, true, true)), (std::vector<double>{5, 3, 0}));
    EXPECT_EQ(values(opCumSum(F({1e8f, 1, 1}), 0, false, false)), (std::vector<double>{1e8, 1e8, 1e8}));
    const Tensor m = opCumSum(I({1, 2, 3, 4}, {2, 2}), 0, false, false);
    EXPECT_EQ(m.dtype, DType::int64);
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 4, 6}));
    EXPECT_THROW(opCumSum(x, 1, false, false), ArgumentError);
}

}  // namespace
