#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "onnx_interpreter/kernels/activation_ops.h"

using namespace onnxi;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Tensor F(std::vector<float> v)
{
    const auto n = static_cast<int64_t>(v.size());
    return Tensor::fromFloat(FloatBuffer(std::move(v)), {n});
}
Tensor I(std::vector<int64_t> v)
{
    const auto n = static_cast<int64_t>(v.size());
    return Tensor::fromInt64(Int64Buffer(std::move(v)), {n});
}

// Exact float32 comparison that treats NaN as equal to NaN and tells -0 from +0.
void expectFloats(const Tensor& t, std::vector<float> want)
{
    ASSERT_EQ(t.dtype, DType::float32);
    ASSERT_EQ(t.length(), static_cast<int64_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const float got = t.floatData[static_cast<int64_t>(i)];
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got)) << "element " << i;
        else {
            EXPECT_EQ(got, want[i]) << "element " << i;
            EXPECT_EQ(std::signbit(got), std::signbit(want[i])) << "sign of element " << i;
        }
    }
}

TEST(RoundEven, HalvesGoToTheEvenNeighbour)
{
    const std::vector<std::pair<double, int64_t>> cases = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},
                                                           {-0.5, 0},  {-1.5, -2}, {-2.5, -2}, {2.4999, 2},
                                                           {2.5001, 3}};
    for (auto [x, want] : cases)
        EXPECT_EQ(roundEven(x), want) << x;
}

TEST(RoundEven, NonFiniteFails)
{
    EXPECT_THROW(opRound(F({1.0f, kNaN})), ArgumentError);
    EXPECT_THROW(opRound(F({kInf})), ArgumentError);
    EXPECT_THROW(opRound(F({-kInf})), ArgumentError);
}

TEST(RoundCeilFloor, FloatAndIntegerInputs)
{
    expectFloats(opRound(F({0.5f, 1.5f, -2.5f})), {0.0f, 2.0f, -2.0f});
    expectFloats(opCeil(F({-1.5f, 1.2f})), {-1.0f, 2.0f});
    expectFloats(opFloor(F({-1.5f, 1.2f})), {-2.0f, 1.0f});

    const Tensor i = I({-5, 7});
    const Tensor u = Tensor::fromUint8(Uint8Buffer(std::vector<uint8_t>{3, 250}), {2});
    for (auto op : {opRound, opCeil, opFloor}) {
        const Tensor ri = op(i);
        EXPECT_EQ(ri.dtype, DType::int64);
        EXPECT_TRUE(ri.int64Data.sameStorage(i.int64Data));
        const Tensor ru = op(u);
        EXPECT_EQ(ru.dtype, DType::uint8);
        EXPECT_TRUE(ru.uint8Data.sameStorage(u.uint8Data));
    }
}

TEST(Sign, FloatAndInteger)
{
    expectFloats(opSign(F({-3.5f, -0.0f, 0.0f, kNaN, 2.0f})), {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    const Tensor s = opSign(I({-5, 0, 7}));
    ASSERT_EQ(s.dtype, DType::int64);
    EXPECT_EQ(std::vector<int64_t>(s.int64Data.begin(), s.int64Data.end()), (std::vector<int64_t>{-1, 0, 1}));
}

TEST(Softplus, StableForLargeInputs)
{
    expectFloats(opSoftplus(F({800.0f, -800.0f, 0.0f})), {800.0f, 0.0f, static_cast<float>(std::log(2.0))});
    expectFloats(opSoftplus(F({2.0f})), {static_cast<float>(std::log1p(std::exp(2.0)))});
}

TEST(HardActivations, DefaultsAndNaN)
{
    expectFloats(opHardSigmoid(F({-3.0f, 0.0f, 3.0f, kNaN}), 0.2, 0.5), {0.0f, 0.5f, 1.0f, 1.0f});
    expectFloats(opHardSwish(F({-3.0f, 3.0f, 1.0f, kNaN})),
                 {-0.0f, 3.0f, static_cast<float>(1.0 / 6 + 0.5), kNaN});
}

TEST(ReluFamily, AlphaAndNaN)
{
    expectFloats(opLeakyRelu(F({-2.0f, 3.0f, kNaN}), 0.01), {static_cast<float>(-0.02), 3.0f, kNaN});
    expectFloats(opElu(F({-1.0f, 2.0f, kNaN}), 1.0), {static_cast<float>(std::exp(-1.0) - 1), 2.0f, kNaN});
    expectFloats(opPRelu(F({-2.0f, 1.0f, -4.0f, kNaN}), F({0.5f})), {-1.0f, 1.0f, -2.0f, kNaN});
}

TEST(PRelu, SlopeBroadcastsPerChannel)
{
    const Tensor x = Tensor::fromFloat(FloatBuffer(std::vector<float>{-1, -1, -1, -1}), {2, 2});
    const Tensor y = opPRelu(x, F({0.25f, 2.0f}));
    expectFloats(y, {-0.25f, -2.0f, -0.25f, -2.0f});
    EXPECT_EQ(y.shape, (Shape{2, 2}));
}

TEST(FloatOnlyKernels, IntegerInputGivesFloat32)
{
    const Tensor x = I({-1, 0, 2});
    for (const Tensor& y : {opAtan(x), opSoftplus(x), opElu(x, 1.0), opLeakyRelu(x, 0.1), opHardSwish(x)}) {
        EXPECT_EQ(y.dtype, DType::float32);
        EXPECT_EQ(y.shape, x.shape);
    }
    expectFloats(opAtan(x), {static_cast<float>(std::atan(-1.0)), 0.0f, static_cast<float>(std::atan(2.0))});
}

TEST(Size, IsARankZeroProduct)
{
    const Tensor scalar = opSize(Tensor::scalarFloat(3));
    EXPECT_EQ(scalar.rank(), 0);
    EXPECT_EQ(scalar.getI(0), 1);
    EXPECT_EQ(opSize(Tensor::zerosFloat({2, 0, 3})).getI(0), 0);
    EXPECT_EQ(opSize(Tensor::zerosInt64({2, 3})).getI(0), 6);
}

TEST(RandomNormalFill, FillsWithTheMean)
{
    const Tensor y = opRandomNormalFill({2, 3}, 0.5);
    EXPECT_EQ(y.shape, (Shape{2, 3}));
    expectFloats(y, std::vector<float>(6, 0.5f));
    expectFloats(opRandomNormalFill({4}, 0.0), std::vector<float>(4, 0.0f));
    EXPECT_THROW(opRandomNormalFill({int64_t{1} << 40}, 0.0), Error);
}

}  // namespace
