#include <gtest/gtest.h>

#include "onnx_interpreter/kernels/quant_ops.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

using Doubles = std::vector<double>;

Tensor U8(std::vector<uint8_t> v, Shape s) { return Tensor::fromUint8(Uint8Buffer(std::move(v)), std::move(s)); }
Tensor I8(std::vector<int8_t> v, Shape s) { return Tensor::fromInt8(Int8Buffer(std::move(v)), std::move(s)); }

const QuantRange kUnsigned = QuantRange::forSigned(false), kSigned = QuantRange::forSigned(true);

template <class F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(QuantizeLinear, RoundsHalfToEvenAndSaturates)
{
    const Tensor x = F({-1.5, -0.5, 0.5, 1.5, 2.5, 300});
    const Tensor u = opQuantizeLinear(x, F({1}), std::nullopt, 1, kUnsigned);
    EXPECT_EQ(u.dtype, DType::uint8);
    EXPECT_EQ(values(u), (Doubles{0, 0, 0, 2, 2, 255}));
    const Tensor s = opQuantizeLinear(x, F({1}), I8({0}, {}), 1, kSigned);
    EXPECT_EQ(s.dtype, DType::int8);
    EXPECT_EQ(values(s), (Doubles{-2, 0, 0, 2, 2, 127}));
    EXPECT_EQ(values(opQuantizeLinear(F({1, 2}), F({0.5}), U8({250}, {}), 1, kUnsigned)), (Doubles{252, 254}));
}

TEST(QuantizeLinear, PerAxisScalesFollowTheAxis)
{
    const Tensor x = F({1, 2, 4, 8, 8, 8}, {2, 3});
    for (int64_t axis : {1, -1})
        EXPECT_EQ(values(opQuantizeLinear(x, F({1, 2, 4}), std::nullopt, axis, kUnsigned)),
                  (Doubles{1, 1, 1, 8, 4, 2}))
            << axis;
    EXPECT_EQ(values(opQuantizeLinear(x, F({1, 2}), U8({0, 10}, {2}), 0, kUnsigned)), (Doubles{1, 2, 4, 14, 14, 14}));
    EXPECT_THROW(opQuantizeLinear(x, F({1, 2, 4}), U8({0}, {1}), 1, kUnsigned), ArgumentError);
    EXPECT_THROW(opQuantizeLinear(x, F({1, 2, 4, 5}), std::nullopt, 1, kUnsigned), ArgumentError);
    EXPECT_THROW(opQuantizeLinear(x, F({0}), std::nullopt, 1, kUnsigned), ArgumentError);  // 1/0 has no integer
}

TEST(DequantizeLinear, SubtractsTheZeroPointAndScales)
{
    EXPECT_EQ(values(opDequantizeLinear(U8({0, 128, 255}, {3}), F({0.5}), U8({128}, {}), 1)),
              (Doubles{-64, 0, 63.5}));
    EXPECT_EQ(values(opDequantizeLinear(I8({-2, 4, 4, 4}, {2, 2}), F({1, 0.25}), std::nullopt, 1)),
              (Doubles{-2, 1, 4, 1}));
    EXPECT_THROW(opDequantizeLinear(F({1}), F({1}), std::nullopt, 1), ArgumentError);
}

TEST(DynamicQuantizeLinear, RangeAlwaysIncludesZero)
{
    struct Case {
        Doubles x;
        float scale;
        int64_t zeroPoint;
        Doubles y;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0.0f, 0, {0, 0, 0}},
        {{-1, 0, 1}, static_cast<float>(2.0 / 255), 127, {0, 127, 254}},  // 1/scale lies just below the tie
        {{1, 2.55}, static_cast<float>(2.55 / 255), 0, {100, 255}},
    };
    for (const Case& c : cases) {
        std::vector<float> xs(c.x.begin(), c.x.end());
        const std::vector<Tensor> r = opDynamicQuantizeLinear(F(xs));
        EXPECT_EQ(r[0].dtype, DType::uint8);
        EXPECT_EQ(values(r[0]), c.y);
        EXPECT_EQ(r[1].rank(), 0);
        EXPECT_EQ(r[1].floatData[0], c.scale);
        EXPECT_EQ(r[2].int64Data[0], c.zeroPoint);
    }
}

TEST(MatMulInteger, ZeroPointsAndBatches)
{
    const Tensor a = U8({3, 4, 5, 6}, {2, 2}), b = U8({1, 2, 3, 4}, {2, 2});
    // Per-row zero points 3 and 5: rows [0, 1] and [0, 1].
    EXPECT_EQ(values(opMatMulInteger(a, b, U8({3, 5}, {2}), std::nullopt)), (Doubles{3, 4, 3, 4}));
    // Per-column zero points 1 and 2 on B: [[0, 0], [2, 2]].
    EXPECT_EQ(values(opMatMulInteger(a, b, std::nullopt, U8({1, 2}, {2}))), (Doubles{8, 8, 12, 12}));
    // One row: a one-element zero point is per tensor.
    EXPECT_EQ(values(opMatMulInteger(U8({3, 4}, {1, 2}), b, U8({3}, {1}), std::nullopt)), (Doubles{3, 4}));
    EXPECT_EQ(messageOf([&] { opMatMulInteger(U8({1, 2}, {1, 2}), U8({1, 2, 3, 4, 5, 6}, {2, 3}), std::nullopt,
                                              U8({0, 0}, {2})); }),
              "MatMulInteger: zero points must be scalar, per-row [M] for A or per-column [N] for B");
    EXPECT_EQ(opMatMulInteger(Tensor::fromUint8(Uint8Buffer(24), {2, 3, 4}), Tensor::fromUint8(Uint8Buffer(20), {4, 5}),
                              std::nullopt, std::nullopt).shape,
              (Shape{2, 3, 5}));
    EXPECT_EQ(opMatMulInteger(Tensor::fromUint8(Uint8Buffer(12), {3, 4}), Tensor::fromUint8(Uint8Buffer(40), {2, 4, 5}),
                              std::nullopt, std::nullopt).shape,
              (Shape{2, 3, 5}));
    EXPECT_THROW(opMatMulInteger(Tensor::fromUint8(Uint8Buffer(24), {2, 3, 4}),
                                 Tensor::fromUint8(Uint8Buffer(60), {3, 4, 5}), std::nullopt, std::nullopt),
                 ArgumentError);
    // An empty batch on one side gives an empty product with that side's batch dims; the other is not read.
    EXPECT_EQ(opMatMulInteger(Tensor::fromUint8(Uint8Buffer(), {0, 3, 4}), Tensor::fromUint8(Uint8Buffer(20), {4, 5}),
                              std::nullopt, std::nullopt).shape,
              (Shape{0, 3, 5}));
    EXPECT_EQ(opMatMulInteger(Tensor::fromUint8(Uint8Buffer(12), {3, 4}), Tensor::fromUint8(Uint8Buffer(), {0, 4, 5}),
                              std::nullopt, std::nullopt).shape,
              (Shape{0, 3, 5}));
}

TEST(QLinearMatMul, RequantisesInFloat32Steps)
{
    // acc 3 times float32(float32(0.1 * 0.2) / 0.05) = 1.2 rounds to 1, plus the zero point 10.
    const Tensor y = opQLinearMatMul(U8({3}, {1, 1}), F({0.1f}), std::nullopt, U8({1}, {1, 1}), F({0.2f}),
                                     std::nullopt, F({0.05f}), U8({10}, {}), kUnsigned);
    EXPECT_EQ(values(y), (Doubles{11}));
    const Tensor big = opQLinearMatMul(U8({200}, {1, 1}), F({1}), std::nullopt, U8({200}, {1, 1}), F({1}),
                                       std::nullopt, F({1}), I8({0}, {}), kSigned);
    EXPECT_EQ(values(big), (Doubles{127}));
    EXPECT_EQ(messageOf([] { opQLinearMatMul(U8({3}, {1, 1}), F({1, 1}), std::nullopt, U8({1}, {1, 1}), F({1}),
                                             std::nullopt, F({1}), std::nullopt, kUnsigned); }),
              "QLinearMatMul: only per-tensor scales supported");
}

TEST(ConvInteger, OneDimensionalAndPaddedWindows)
{
    // Valid 1-D windows of [1 2 3 4 5] with [1 0 -1]: -2 each.
    const Tensor y = opConvInteger(U8({1, 2, 3, 4, 5}, {1, 1, 5}), I8({1, 0, -1}, {1, 1, 3}), std::nullopt,
                                   std::nullopt, {});
    EXPECT_EQ(y.shape, (Shape{1, 1, 3}));
    EXPECT_EQ(values(y), (Doubles{-2, -2, -2}));
    QuantConvOptions padded;
    padded.pads = IntVector{1, 1, 1, 1};
    // The zero point shifts the inside taps only; padding contributes nothing.
    const Tensor z = opConvInteger(U8({3, 3, 3, 3}, {1, 1, 2, 2}), U8({1, 1, 1, 1}, {1, 1, 2, 2}), U8({2}, {}),
                                   std::nullopt, padded);
    EXPECT_EQ(values(z), (Doubles{1, 2, 1, 2, 4, 2, 1, 2, 1}));
    EXPECT_EQ(messageOf([] { opConvInteger(U8({1}, {1, 1, 1, 1}), U8({1, 1}, {2, 1, 1, 1}), std::nullopt,
                                           U8({0, 0, 0}, {3}), {}); }),
              "ConvInteger: weight zero point must be scalar or per-output-channel");
    QuantConvOptions zeroStride;
    zeroStride.strides = IntVector{0, 1};
    EXPECT_THROW(opConvInteger(U8({1}, {1, 1, 1, 1}), U8({1}, {1, 1, 1, 1}), std::nullopt, std::nullopt, zeroStride),
                 ArgumentError);
}

TEST(ConvOutSpatial, TruncatesTowardZero)
{
    EXPECT_EQ(convOutSpatial({1, 1, 5, 5}, {1, 1, 3, 3}, {2, 2}, {0, 0, 0, 0}, {1, 1}), (IntVector{2, 2}));
    EXPECT_EQ(convOutSpatial({1, 1, 5, 5}, {1, 1, 6, 6}, {2, 2}, {0, 0, 0, 0}, {1, 1}), (IntVector{1, 1}));
}

TEST(QLinearConv, PerChannelScalesBiasAndSaturation)
{
    const Tensor x = U8({1, 2, 3, 200}, {1, 1, 2, 2});
    const Tensor w = U8({2, 1}, {2, 1, 1, 1});
    const Tensor y = opQLinearConv(x, F({1}), std::nullopt, w, F({1, 0.5}), std::nullopt, F({1}), std::nullopt,
                                   I({1, 0}), {}, kUnsigned);
    EXPECT_EQ(y.dtype, DType::int64);
    // Channel 0: 2x + 1, saturated at 255; channel 1: 0.5x, ties to even.
    EXPECT_EQ(values(y), (Doubles{3, 5, 7, 255, 0, 1, 2, 100}));
}

TEST(MatMulNBits, UnpacksLowNibbleFirstPerBlock)
{
    // K = 8, block 4, N = 1: W column = (q - 8) * scale with scales 1 and 2.
    Tensor eye = Tensor::zerosFloat({8, 8});
    for (int64_t i = 0; i < 8; ++i)
        eye.floatData[i * 9] = 1;
    const Tensor b = U8({0x21, 0x43, 0x65, 0x87}, {1, 2, 2});
    EXPECT_EQ(values(opMatMulNBits(eye, b, F({1, 2}), std::nullopt, 8, 1, 4, 4)),
              (Doubles{-7, -6, -5, -4, -6, -4, -2, 0}));
    // Packed zero points 3 (block 0) and 5 (block 1).
    EXPECT_EQ(values(opMatMulNBits(eye, b, F({1, 2}), U8({0x53}, {1}), 8, 1, 4, 4)),
              (Doubles{-2, -1, 0, 1, 0, 2, 4, 6}));
    EXPECT_EQ(messageOf([&] { opMatMulNBits(eye, b, F({1, 2}), std::nullopt, 8, 1, 4, 8); }),
              "MatMulNBits: only bits=4 supported, got 8");
    EXPECT_THROW(opMatMulNBits(eye, b, F({1, 2}), std::nullopt, 8, 1, 0, 4), ArgumentError);
    EXPECT_THROW(opMatMulNBits(eye, b, F({1, 2}), std::nullopt, 8, 2, 4, 4), ArgumentError);  // B too short
}

}  // namespace
