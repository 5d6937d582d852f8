#include <gtest/gtest.h>

#include <random>

#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/kernels/conv_ops.h"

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

ValueInfoProto floatValue(const std::string& name)
{
    ValueInfoProto v;
    v.name = name;
    v.hasTensorType = true;
    v.elemType = 1;
    return v;
}

// One Conv node whose weight is a constant of the model, so the executor may give it a Winograd plan.
ModelProto convModel(const Tensor& weight, std::vector<int64_t> pads)
{
    ModelProto m;
    TensorProto w;
    w.name = "W";
    w.dataType = 1;
    w.dims = weight.shape;
    w.floatData.assign(weight.floatData.begin(), weight.floatData.end());
    m.graph->initializer.push_back(w);
    m.graph->input.push_back(floatValue("X"));
    m.graph->output.push_back(floatValue("Y"));
    auto node = std::make_shared<NodeProto>();
    node->opType = "Conv";
    node->input = {"X", "W"};
    node->output = {"Y"};
    AttributeProto a;
    a.name = "pads";
    a.ints = std::move(pads);
    node->attribute.push_back(a);
    m.graph->node.push_back(node);
    m.opsetImport.push_back({"", 17});
    return m;
}

TEST(ConvDispatch, ConstantThreeByThreeWeightRunsTheSameThroughThePlan)
{
    const Tensor w = randomF({6, 4, 3, 3}, 1);
    OnnxGraphExecutor planned(convModel(w, {1, 1, 1, 1}));
    for (const Shape& s : {Shape{1, 4, 9, 11}, Shape{2, 4, 6, 6}, Shape{1, 4, 9, 11}}) {
        const Tensor x = randomF(s, static_cast<unsigned>(s[2] + s[0]));
        const Tensor want = opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt);
        const Tensor got = planned.run({{"X", x}}, {"Y"})[0].second;
        ASSERT_EQ(got.shape, want.shape);
        for (int64_t i = 0; i < got.length(); ++i)
            ASSERT_NEAR(got.floatData[i], want.floatData[i], 1e-4) << "element " << i;
    }
}

TEST(ConvDispatch, ColumnWorkspaceIsReusedAcrossSizes)
{
    const Tensor w = randomF({3, 2, 2, 2}, 2);
    OnnxGraphExecutor executor(convModel(w, {0, 1, 1, 0}));
    for (const Shape& s : {Shape{1, 2, 8, 8}, Shape{1, 2, 3, 5}, Shape{1, 2, 8, 8}}) {
        const Tensor x = randomF(s, static_cast<unsigned>(s[2] * 7 + s[3]));
        const Tensor want = opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{0, 1, 1, 0}, std::nullopt);
        const Tensor got = executor.run({{"X", x}}, {"Y"})[0].second;
        ASSERT_EQ(got.shape, want.shape);
        for (int64_t i = 0; i < got.length(); ++i)
            ASSERT_EQ(got.floatData[i], want.floatData[i]) << "element " << i;
    }
}

}  // namespace

namespace {

TEST(ConvDispatch, PoolSplitsRowsInTwoBandsExceptForWinogradWeights)
{
    OnnxGraphExecutor winograd(convModel(randomF({5, 4, 3, 3}, 4), {1, 1, 1, 1}));
    winograd.parallelize();
    EXPECT_FALSE(winograd.poolHoldsConv("W"));  // a Winograd weight stays with the caller

    const Tensor w = randomF({5, 4, 3, 2}, 3);
    OnnxGraphExecutor executor(convModel(w, {1, 1, 1, 1}));
    executor.parallelize();
    ASSERT_TRUE(executor.poolHoldsConv("W"));
    // 17 rows go to the pool in bands of 9 and 8; 5 rows stay on the caller. Both equal the single-call
    // column-matrix product bit for bit.
    for (const Shape& s : {Shape{2, 4, 17, 11}, Shape{1, 4, 5, 6}}) {
        const Tensor x = randomF(s, static_cast<unsigned>(s[2]));
        const Tensor want = opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt);
        const Tensor got = executor.run({{"X", x}}, {"Y"})[0].second;
        ASSERT_EQ(got.shape, want.shape);
        EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                  std::vector<float>(want.floatData.begin(), want.floatData.end()))
            << shapeToString(s);
    }
    executor.dispose();
    EXPECT_FALSE(executor.poolHoldsConv("W"));
}

}  // namespace
