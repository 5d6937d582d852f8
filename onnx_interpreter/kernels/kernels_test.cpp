#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "onnx_interpreter/test_support/tensor_literals.h"
#include "onnx_interpreter/kernels/attention_ops.h"
#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/block_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/matmul_ops.h"
#include "onnx_interpreter/kernels/reduce_ops.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/kernels/unary_ops.h"
#include "onnx_interpreter/kernels/vector_exp.h"
#include "onnx_interpreter/kernels/winograd_plan.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

void expectNear(const Tensor& t, std::vector<double> want, double tol = 1e-4)
{
    ASSERT_EQ(t.length(), static_cast<int64_t>(want.size())) << t.toString();
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(t.getD(static_cast<int64_t>(i)), want[i], tol) << "element " << i;
}

Tensor randomF(Shape s, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> d;
    FloatBuffer b(shapeProduct(s));
    for (float& x : b)
        x = d(gen);
    return Tensor::fromFloat(b, std::move(s));
}

}  // namespace

TEST(BinaryKernels, DtypesAndOnnxSemantics)
{
    EXPECT_EQ(values(opDiv(I({7, -7}), Tensor::scalarInt(2))), (std::vector<double>{3, -3}));
    EXPECT_THROW(opDiv(I({1}), I({0})), ArgumentError);
    EXPECT_EQ(values(opMod(I({-7}), I({3}), false)), std::vector<double>{2});
    EXPECT_EQ(values(opMod(I({-7}), I({3}), true)), std::vector<double>{-1});
    EXPECT_EQ(values(opMod(I({7}), I({-3}), false)), std::vector<double>{-2});  // sign of the divisor
    EXPECT_THROW(opMod(I({7}), I({0}), false), ArgumentError);
    EXPECT_EQ(opPow(I({2}), I({3})).dtype, DType::int64);
    EXPECT_EQ(values(opPow(F({NAN}), F({0}))), std::vector<double>{1});
    const Tensor mx = opMax({I({1, 5}), F({3, 2})});
    EXPECT_TRUE(mx.isFloat());
    EXPECT_EQ(values(mx), (std::vector<double>{3, 5}));
    EXPECT_EQ(values(opEqual(F({NAN}), F({NAN}))), std::vector<double>{0});
    EXPECT_EQ(values(opOr(F({NAN}), F({0}))), std::vector<double>{1});
    EXPECT_EQ(values(opWhere(F({NAN}), F({1}), F({2}))), std::vector<double>{1});
    EXPECT_EQ(opWhere(I({1}), F({1}), I({2})).dtype, DType::float32);
    const Tensor less = opLess(I({1}), I({0, 2}, {1, 2}));
    EXPECT_EQ(less.shape, (Shape{1, 2}));
    EXPECT_EQ(values(less), (std::vector<double>{0, 1}));
    try {
        opAdd(Tensor::zerosFloat({2, 3}), Tensor::zerosFloat({3, 2}));
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Cannot broadcast shapes [2, 3] and [3, 2]");
    }
}

// A per-channel operand on a batch ([1, C, 1, 1] or [C, 1, 1] beside [N, C, H, W]), on either side, and a block
// in the middle of the dims: the fast rows give the general loop's values.
TEST(BinaryKernels, PerChannelOperandsOnABatchMatchTheGeneralLoop)
{
    const Tensor x = randomF({3, 4, 2, 5}, 1), c = randomF({1, 4, 1, 1}, 2), m = randomF({4, 1, 1}, 3);
    const Tensor y = randomF({2, 3, 4, 5}, 4), mid = randomF({1, 4, 1}, 5);
    const std::vector<std::pair<Tensor, Tensor>> pairs = {{x, c}, {c, x}, {x, m}, {m, x}, {y, mid}, {mid, y}};
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(values(opSub(a, b)), values(elementwiseBinary(a, b, [](double p, double q) { return p - q; })))
            << shapeToString(a.shape) << " - " << shapeToString(b.shape);
}

TEST(UnaryKernels, CastClipAndApproximations)
{
    EXPECT_EQ(values(opCast(F({2.7f, -2.7f, NAN}), 7)), (std::vector<double>{2, -2, 0}));
    EXPECT_EQ(values(opCast(F({0, 0.1f, NAN}), 9)), (std::vector<double>{0, 1, 1}));
    const Tensor u8 = opCast(F({1.7f, 257, -1}), 2);
    EXPECT_EQ(u8.dtype, DType::uint8);
    EXPECT_EQ(values(u8), (std::vector<double>{1, 1, 255}));
    EXPECT_EQ(values(opCast(I({int64_t{1} << 31}), 6)), std::vector<double>{-2147483648.0});
    EXPECT_EQ(values(opClip(I({-5, 5, 9}), Tensor::scalarInt(0), Tensor::scalarInt(6))), (std::vector<double>{0, 5, 6}));
    EXPECT_THROW(opClip(F({1}), Tensor::scalarFloat(2), Tensor::scalarFloat(1)), ArgumentError);
    EXPECT_EQ(values(opNot(F({0.5f, 0, 2}))), (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(values(opIsInf(F({INFINITY, -INFINITY, 1, NAN}), false, true)), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(libTanh(25), 1);
    EXPECT_EQ(libErf(-0.5), -libErf(0.5));
    EXPECT_NEAR(libErf(1), std::erf(1.0), 1.5e-7);
    EXPECT_TRUE(opRelu(I({-1, 2})).isFloat());
}

TEST(ReduceKernels, SumsMeansAndNormalisation)
{
    const Tensor x = I({1, 2, 3, 4}, {2, 2});
    EXPECT_EQ(values(opReduceSum(x, std::vector<int64_t>{1}, false)), (std::vector<double>{3, 7}));
    EXPECT_EQ(opReduceSum(x, std::vector<int64_t>{1}, true).shape, (Shape{2, 1}));
    EXPECT_EQ(opReduceSum(x, std::nullopt, false).rank(), 0);
    // Seven means: a group of four taken side by side and three alone.
    const Tensor f = randomF({7, 5}, 3);
    const Tensor viaTail = opReduceMean(f, std::vector<int64_t>{-1}, false);
    const Tensor viaGeneral = opReduceMean(opTranspose(f, {1, 0}), std::vector<int64_t>{0}, false);
    expectNear(viaTail, values(viaGeneral), 1e-6);
    EXPECT_THROW(opReduceSum(x, std::vector<int64_t>{2}, true), ArgumentError);
    expectNear(opReduceL2(F({3, 4}), std::vector<int64_t>{0}, true), {5});
    expectNear(opSoftmax(F({1000, 1000}), -1), {0.5, 0.5});
    expectNear(opLogSoftmax(F({0, 0}), -1), {-std::log(2.0), -std::log(2.0)});
    expectNear(opLayerNormalization(F({1, 2, 3}, {1, 3}), F({1, 1, 1}), F({0, 0, 0}), -1, 1e-5),
               {-1.2247, 0, 1.2247});
    EXPECT_THROW(opLayerNormalization(Tensor::zerosFloat({2, 3, 4}), F({1, 1, 1}), F({0, 0, 0}), 1, 1e-5),
                 ArgumentError);
}

// Rows of consecutive values take the vector exponential of x - m in single precision: each value within 1e-6
// (relative) of the double-precision formula, plus the rounding of x - m (2^-24 |x - m|), on rows shorter and
// longer than a vector, with values far below the row's largest (their exponentials are 0 or tiny); a NaN makes
// its row NaN and leaves the other rows alone.
TEST(ReduceKernels, SoftmaxRowsInVectorsStayWithinTheExponentialsError)
{
    for (const int64_t n : {3, 29, 18710}) {
        Tensor x = randomF({2, n}, static_cast<unsigned>(n));
        for (int64_t i = 0; i < x.length(); ++i)
            x.floatData[i] = x.floatData[i] * 12 - (i % 7 == 0 ? 90 : 0);
        const Tensor y = opSoftmax(x, -1);
        for (int64_t r = 0; r < 2; ++r) {
            const float* row = x.floatData.data() + r * n;
            const double m = *std::max_element(row, row + n);
            double sum = 0;
            for (int64_t j = 0; j < n; ++j)
                sum += std::exp(double(row[j]) - m);
            for (int64_t j = 0; j < n; ++j) {
                const double want = std::exp(double(row[j]) - m) / sum;
                const double relative = 1e-6 + std::ldexp(m - row[j], -24);
                ASSERT_NEAR(y.floatData[r * n + j], want, relative * want + 1e-38) << n << " at " << j;
            }
        }
    }
    Tensor x = randomF({2, 20}, 5);
    x.floatData[7] = std::numeric_limits<float>::quiet_NaN();
    const Tensor y = opSoftmax(x, -1);
    for (int64_t j = 0; j < 20; ++j) {
        EXPECT_TRUE(std::isnan(y.floatData[j])) << j;
        EXPECT_FALSE(std::isnan(y.floatData[20 + j])) << j;
    }
}

// Sigmoid on float32 takes the vector exponential: within 3e-7 (relative) of the double-precision formula, or 0
// where that is below the smallest normal float; exact at the ends, NaN kept.
TEST(UnaryKernels, SigmoidInVectorsStaysWithinTheExponentialsError)
{
    std::vector<float> v;
    for (float x = -100; x <= 100; x += 0.37f)
        v.push_back(x);
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {-0.0f, 0.0f, 1e-30f, -1e-30f, inf, -inf})
        v.push_back(x);
    const Tensor y = opSigmoid(F(v));
    for (size_t i = 0; i < v.size(); ++i) {
        const double want = 1 / (std::exp(-double(v[i])) + 1);
        ASSERT_NEAR(y.floatData[i], want, 3e-7 * want + std::numeric_limits<float>::min()) << v[i];
    }
    EXPECT_EQ(y.floatData[v.size() - 2], 1.0f);
    EXPECT_EQ(y.floatData[v.size() - 1], 0.0f);
    EXPECT_TRUE(std::isnan(opSigmoid(F({std::numeric_limits<float>::quiet_NaN()})).floatData[0]));
}

TEST(ShapeKernels, SlicingIndexingAndCreation)
{
    const Tensor r = I({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const int64_t big = std::numeric_limits<int64_t>::max(), small = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(values(opSlice(r, {-3}, {big}, std::nullopt, std::nullopt)), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(opSlice(r, {-1}, {small}, std::nullopt, IntList{-1}).length(), 10);
    EXPECT_EQ(opSlice(r, {5}, {2}, std::nullopt, std::nullopt).length(), 0);
    EXPECT_EQ(values(opSlice(r, {1}, {6}, std::nullopt, IntList{2})), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(values(opSlice(r, {9}, {0}, std::nullopt, IntList{small})), std::vector<double>{9});
    EXPECT_THROW(opSlice(r, {0}, {1}, std::nullopt, IntList{0}), ArgumentError);
    EXPECT_EQ(opSlice(Tensor::zerosFloat({0}), {0}, {-1}, std::nullopt, IntList{-1}).length(), 0);
    const auto parts = opSplit(Tensor::zerosFloat({10}), 0, 3, std::nullopt);
    EXPECT_EQ(parts[2].length(), 2);
    EXPECT_THROW(opSplit(r, 0, 0, std::nullopt), ArgumentError);
    const Tensor m = I({1, 2, 3, 4}, {2, 2});
    EXPECT_EQ(values(opGather(m, Tensor::scalarInt(-1), 0)), (std::vector<double>{3, 4}));
    EXPECT_THROW(opGather(m, Tensor::scalarInt(2), 0), ArgumentError);
    EXPECT_EQ(values(opGatherND(m, I({1, 0}, {1, 2}))), std::vector<double>{3});
    EXPECT_THROW(opGatherND(m, I({5}, {1, 1})), ArgumentError);
    EXPECT_EQ(values(opConcat({I({1, 2}), I({3})}, -1)), (std::vector<double>{1, 2, 3}));
    EXPECT_THROW(opConcat({I({1, 2}, {1, 2}), I({3}, {1, 1, 1})}, 0), ArgumentError);
    EXPECT_EQ(opExpand(F({1, 2, 3}), I({2, 1})).shape, (Shape{2, 3}));
    EXPECT_EQ(opUnsqueeze(F({1, 2, 3}), {0, -1}).shape, (Shape{1, 3, 1}));
    EXPECT_EQ(opSqueeze(Tensor::zerosFloat({1, 0, 5}), IntList{0}).shape, (Shape{0, 5}));
    EXPECT_THROW(opSqueeze(Tensor::zerosFloat({2, 1}), IntList{0}), ArgumentError);
    EXPECT_EQ(values(opShape(Tensor::zerosFloat({2, 3, 4}), std::nullopt, -1)), std::vector<double>{4});
    EXPECT_EQ(values(opRange(Tensor::scalarInt(0), Tensor::scalarInt(5), Tensor::scalarInt(2))),
              (std::vector<double>{0, 2, 4}));
    EXPECT_THROW(opRange(Tensor::scalarInt(0), Tensor::scalarInt(5), Tensor::scalarInt(0)), ArgumentError);
    EXPECT_THROW(opRange(Tensor::scalarFloat(0), Tensor::scalarFloat(1e12), Tensor::scalarFloat(1)), ArgumentError);
    EXPECT_THROW(opConstantOfShape(I({1 << 20, 1 << 20}), std::nullopt), ArgumentError);
    EXPECT_EQ(opConstantOfShape(I({2}), Tensor::scalarInt(7)).dtype, DType::int64);
    EXPECT_EQ(values(opRandomUniform({3}, std::nullopt, 0, 1)), values(opRandomUniform({3}, std::nullopt, 0, 1)));
}

TEST(MatmulKernels, MatMulGemmEinsum)
{
    EXPECT_EQ(opMatMul(Tensor::zerosFloat({2, 3, 4}), Tensor::zerosFloat({4, 5})).shape, (Shape{2, 3, 5}));
    EXPECT_EQ(opMatMul(Tensor::zerosFloat({2, 1, 3, 4}), Tensor::zerosFloat({5, 4, 6})).shape, (Shape{2, 5, 3, 6}));
    EXPECT_THROW(opMatMul(Tensor::zerosFloat({2, 3}), Tensor::zerosFloat({4, 5})), ArgumentError);
    const Tensor a = F({1, 2, 3, 4, 5, 6}, {3, 2});  // transposed: [[1,3,5],[2,4,6]]
    const Tensor g = opGemm(a, F({1, 1, 1}, {3, 1}), F({10}), true, false, 2, 0.5);
    expectNear(g, {2 * 9 + 5, 2 * 12 + 5});
    const Tensor m = I({1, 2, 3, 4}, {2, 2});
    EXPECT_EQ(values(opEinsum("ij->ji", {m})), (std::vector<double>{1, 3, 2, 4}));
    EXPECT_EQ(values(opEinsum("ii->i", {m})), (std::vector<double>{1, 4}));
    EXPECT_EQ(opEinsum("ij->", {m}).dtype, DType::int64);
    expectNear(opEinsum("ij,jk", {F({1, 2, 3, 4}, {2, 2}), F({1, 0, 0, 1}, {2, 2})}), {1, 2, 3, 4});
    expectNear(opEinsum("b h i, o i -> b h o", {F({1, 2}, {1, 1, 2}), F({3, 4}, {1, 2})}), {11});
    EXPECT_THROW(opEinsum("i,i,i->i", {F({1}), F({1}), F({1})}), UnsupportedError);
    EXPECT_THROW(opEinsum("ii->ii", {m}), UnsupportedError);
    EXPECT_THROW(opEinsum("ij->k", {m}), ArgumentError);
}

TEST(BlockKernels, RmsNormGluAddReluGelu)
{
    expectNear(opRMSNorm(F({3, 4}, {1, 2}), F({1, 1}), -1, 0), {0.8485, 1.1314});
    try {
        opRMSNorm(Tensor::zerosFloat({1, 4}), F({1, 1, 1}), -1, 0);
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "RMSNorm gamma length 3 != last dim 4");
    }
    // A non-last axis normalises the whole tail from that axis.
    const Tensor x = randomF({2, 3, 4}, 5);
    expectNear(opRMSNorm(x, Tensor::filledFloat({4}, 1), 1, 1e-6), values(opRMSNorm(x.reshape({2, 12}),
                                                                                     Tensor::filledFloat({12}, 1), -1,
                                                                                     1e-6)));
    expectNear(opGlu(F({1, 2, 0, 0}, {1, 4}), -1), {0.5, 1});
    EXPECT_EQ(opGlu(Tensor::zerosFloat({5}), 0).shape, Shape{2});
    expectNear(opAddRelu(F({-1, 2}), F({0.5, -3})), {0, 0});
    EXPECT_TRUE(opAddRelu(I({-1}), I({3})).isFloat());
    expectNear(opGelu(F({1})), {0.8413});
    // The erf form over more than one block gives the formula with libErf in double within 2e-6 of its value
    // (libErf's own error, 1.5e-7 in erf, is larger below -2: e.g. 6e-5 of Gelu(-3)); -0, tiny, large and NaN.
    const Tensor many = randomF({706}, 6);
    const float edges[] = {-0.0f, 1e-40f, -1e-40f, 40.0f, -40.0f, NAN};
    std::copy(std::begin(edges), std::end(edges), many.floatData.end() - 6);
    const Tensor gelu = opGelu(many);
    for (int64_t i = 0; i < many.length(); ++i) {
        const double v = many.floatData[i];
        const double want = 0.5 * v * (1 + libErf(v / 1.4142135623730951));
        const float got = gelu.floatData[i];
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << v;
        else if (std::signbit(got) != std::signbit(want) || std::fabs(got - want) > 2e-6 * std::fabs(want) + 1e-45)
            ADD_FAILURE() << v << ": " << got << " against " << want;
    }
    expectNear(opGelu(F({1, 30, -30}), true), {0.8412, 30, 0});
}

// Within 2e-7 of the library's exponential (in double) over its whole range, and at its edges: 0 gives 1 (either
// sign), the subnormal range and minus infinity give 0, NaN stays NaN.
TEST(BlockKernels, VectorExponentialFollowsTheLibrary)
{
    double worst = 0;
    for (float x = -87.3f; x <= 0; x += 0.00731f) {
        const double want = std::exp(double(x));
        worst = std::max(worst, std::fabs(expOfNonPositive(x) - want) / want);
    }
    for (float x : {-1e-30f, -0.34657359f, -0.34657362f, -1.0f, -87.33f})
        worst = std::max(worst, std::fabs(expOfNonPositive(x) - std::exp(double(x))) / std::exp(double(x)));
    EXPECT_LE(worst, 2e-7);
    EXPECT_EQ(expOfNonPositive(0.0f), 1.0f);
    EXPECT_EQ(expOfNonPositive(-0.0f), 1.0f);
    EXPECT_EQ(expOfNonPositive(-88.0f), 0.0f);
    EXPECT_EQ(expOfNonPositive(-INFINITY), 0.0f);
    EXPECT_TRUE(std::isnan(expOfNonPositive(NAN)));
}

TEST(AttentionKernels, FusedSdpaMasksAndMultiHead)
{
    const Tensor q = randomF({1, 2, 3, 4}, 1), k = randomF({1, 2, 4, 5}, 2), v = randomF({1, 2, 5, 4}, 3);
    const Tensor zeroMask = Tensor::scalarFloat(0);
    const Tensor shifted = opFusedSDPA(q, k, v, Tensor::scalarFloat(3), 0.5);
    expectNear(shifted, values(opFusedSDPA(q, k, v, zeroMask, 0.5)), 1e-5);
    EXPECT_THROW(opFusedSDPA(q, k, v, Tensor::zerosFloat({3, 1, 1, 1, 5}), 1), ArgumentError);
    const Tensor query = randomF({1, 3, 4}, 4), key = randomF({1, 5, 4}, 5), value = randomF({1, 5, 4}, 6);
    const Tensor mha = opMultiHeadAttention(query, key, value, std::nullopt, 1, std::nullopt);
    const Tensor plain = opFusedSDPA(query, opTranspose(key, {0, 2, 1}), value, zeroMask, 0.5);
    expectNear(mha, values(plain), 1e-5);
    EXPECT_THROW(opMultiHeadAttention(query, key, value, std::nullopt, 3, std::nullopt), ArgumentError);
}

TEST(AttentionKernels, GroupQueryAttentionStepwiseEqualsFullCausal)
{
    const int64_t S = 5, N = 4, KN = 2, H = 8;
    const Tensor query = randomF({1, S, N * H}, 7), key = randomF({1, S, KN * H}, 8), value = randomF({1, S, KN * H}, 9);
    const Tensor cosC = randomF({16, H / 2}, 10), sinC = randomF({16, H / 2}, 11);
    const auto full = opGroupQueryAttention(query, key, value, std::nullopt, cosC, sinC, true, false, N, KN,
                                            std::nullopt, std::nullopt, std::nullopt, 0, -1);
    std::optional<Tensor> pastK, pastV;
    for (int64_t s = 0; s < S; ++s) {
        auto step = [&](const Tensor& t) { return opSlice(t, {s}, {s + 1}, IntList{1}, std::nullopt); };
        auto out = opGroupQueryAttention(step(query), step(key), step(value), std::nullopt, cosC, sinC, true, false, N,
                                         KN, pastK, pastV, std::nullopt, 0, -1);
        EXPECT_EQ(out[1].shape, (Shape{1, KN, s + 1, H}));
        expectNear(out[0], values(step(full[0])), 1e-5);
        pastK = out[1];
        pastV = out[2];
    }
    expectNear(*pastK, values(full[1]), 1e-6);
    EXPECT_THROW(opGroupQueryAttention(query, key, value, std::nullopt, cosC, sinC, false, false, N, KN, std::nullopt,
                                       std::nullopt, std::nullopt, 30, -1),
                 UnsupportedError);
}

TEST(AttentionKernels, RotaryEmbeddingAtPositionZeroIsIdentity)
{
    const Tensor x = randomF({1, 3, 8}, 12);
    const Tensor cosC = Tensor::filledFloat({4, 2}, 1), sinC = Tensor::filledFloat({4, 2}, 0);
    expectNear(opRotaryEmbedding(x, I({0, 0, 0}), cosC, sinC, false, 2), values(x), 1e-7);
    EXPECT_THROW(opRotaryEmbedding(x, I({0, 9, 0}), cosC, sinC, false, 2), ArgumentError);
}

TEST(Winograd, WeightTransform)
{
    FloatBuffer w(9);
    w[4] = 1;
    const auto plan = pretransformWinogradF2x2(Tensor::fromFloat(w, {1, 1, 3, 3}));
    const std::vector<double> want{0, 0, 0, 0, 0, 0.25, -0.25, 0, 0, -0.25, 0.25, 0, 0, 0, 0, 0};
    for (int p = 0; p < 16; ++p)
        EXPECT_FLOAT_EQ(plan.transformedWeights[static_cast<size_t>(p)][0], want[static_cast<size_t>(p)]);
    const auto ones = pretransformWinogradF2x2(Tensor::filledFloat({2, 3, 3, 3}, 1));
    const double g[4] = {1, 1.5, 0.5, 1};
    EXPECT_EQ(ones.transformedWeights[5].size(), 6u);
    EXPECT_FLOAT_EQ(ones.transformedWeights[4 * 1 + 2][5], g[1] * g[2]);
}
