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

// A one-pixel input (a squeeze-and-excitation block) takes the constant weight's transpose: the values are
// those of the product with the weight itself, bit for bit; larger inputs take the product as before.
TEST(ConvDispatch, OnePixelPointwiseConvWithAConstantWeightGivesTheSameValues)
{
    const Tensor w = randomF({120, 480, 1, 1}, 3);
    OnnxGraphExecutor executor(convModel(w, {0, 0, 0, 0}));
    for (const Shape& s : {Shape{1, 480, 1, 1}, Shape{3, 480, 1, 1}, Shape{1, 480, 2, 3}}) {
        const Tensor x = randomF(s, static_cast<unsigned>(s[0] + s[3]));
        const Tensor want = opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{0, 0, 0, 0}, std::nullopt);
        const Tensor got = executor.run({{"X", x}}, {"Y"})[0].second;
        ASSERT_EQ(got.shape, want.shape);
        EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                  std::vector<float>(want.floatData.begin(), want.floatData.end()))
            << shapeToString(s);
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

TensorProto initializer(const std::string& name, const Tensor& t)
{
    TensorProto p;
    p.name = name;
    p.dataType = 1;
    p.dims = t.shape;
    p.floatData.assign(t.floatData.begin(), t.floatData.end());
    return p;
}

std::shared_ptr<NodeProto> node(const std::string& name, const std::string& op, std::vector<std::string> in,
                                const std::string& out, std::vector<AttributeProto> attributes = {})
{
    auto n = std::make_shared<NodeProto>();
    n->name = name;
    n->opType = op;
    n->input = std::move(in);
    n->output = {out};
    n->attribute = std::move(attributes);
    return n;
}

AttributeProto ints(const std::string& name, std::vector<int64_t> v)
{
    AttributeProto a;
    a.name = name;
    a.ints = std::move(v);
    return a;
}

AttributeProto integer(const std::string& name, int64_t v)
{
    AttributeProto a;
    a.name = name;
    a.i = v;
    return a;
}

// One Conv of each path (Winograd, depthwise, 1 x 1, column matrix) and an Add, sized so that a pool shares
// each of their loops.
ModelProto fourPathModel()
{
    ModelProto m;
    m.graph->initializer = {initializer("W1", randomF({32, 32, 3, 3}, 11)),
                            initializer("W2", randomF({32, 1, 3, 3}, 12)),
                            initializer("W3", randomF({16, 32, 1, 1}, 13)),
                            initializer("W4", randomF({4, 16, 3, 2}, 14))};
    m.graph->input.push_back(floatValue("X"));
    m.graph->output.push_back(floatValue("Y"));
    m.graph->node = {node("winograd", "Conv", {"X", "W1"}, "A", {ints("pads", {1, 1, 1, 1})}),
                     node("depthwise", "Conv", {"A", "W2"}, "B", {ints("pads", {1, 1, 1, 1}), integer("group", 32)}),
                     node("pointwise", "Conv", {"B", "W3"}, "C"),
                     node("sum", "Add", {"C", "C"}, "D"),
                     node("columns", "Conv", {"D", "W4"}, "Y", {ints("pads", {1, 0, 1, 1})})};
    m.opsetImport.push_back({"", 17});
    return m;
}

TEST(ConvDispatch, OnlyTheColumnMatrixPathKeepsAWorkspace)
{
    OnnxGraphExecutor executor(fourPathModel());
    executor.run({{"X", randomF({1, 32, 20, 24}, 15)}}, {"Y"});
    EXPECT_EQ(executor.convWorkspaceFloats("winograd"), 0);
    EXPECT_EQ(executor.convWorkspaceFloats("depthwise"), 0);
    EXPECT_EQ(executor.convWorkspaceFloats("pointwise"), 0);
    EXPECT_EQ(executor.convWorkspaceFloats("columns"), convColumnFloats(16 * 3 * 2, 20 * 24));
}

TEST(ConvDispatch, APoolSharesTheKernelLoopsWithoutChangingAValue)
{
    OnnxGraphExecutor alone(fourPathModel()), pooled(fourPathModel());
    pooled.parallelize();
    for (const Shape& s : {Shape{1, 32, 64, 64}, Shape{2, 32, 9, 7}}) {
        const Tensor x = randomF(s, static_cast<unsigned>(s[2]));
        const Tensor want = alone.run({{"X", x}}, {"Y"})[0].second;
        const Tensor got = pooled.run({{"X", x}}, {"Y"})[0].second;
        ASSERT_EQ(got.shape, want.shape);
        EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                  std::vector<float>(want.floatData.begin(), want.floatData.end()))
            << shapeToString(s);
    }
    pooled.dispose();
}

// One convolution of each kernel path, with a bias where the path adds it separately.
struct ChainedConv {
    const char* path;
    Shape weight;
    std::vector<AttributeProto> attributes;
    bool bias;
};

std::vector<ChainedConv> chainedConvs()
{
    return {{"winograd", {3, 2, 3, 3}, {ints("pads", {1, 1, 1, 1})}, false},
            {"depthwise", {2, 1, 3, 3}, {ints("pads", {1, 1, 1, 1}), integer("group", 2)}, true},
            {"pointwise", {3, 2, 1, 1}, {}, true},
            {"columns", {50, 2, 3, 2}, {ints("pads", {1, 0, 1, 1}), ints("strides", {2, 2})}, true},
            {"few outputs", {3, 2, 3, 2}, {ints("pads", {1, 0, 1, 1}), ints("strides", {2, 2})}, true}};
}

AttributeProto real(const std::string& name, float v)
{
    AttributeProto a;
    a.name = name;
    a.f = v;
    return a;
}

// The convolution, then scale and shift, hard-swish, and a subtraction from and a division of constants; the
// `watched` values are graph outputs too, which keeps their producers separate from their readers. The Clip
// takes its bounds as inputs, or as attributes as before opset 11.
ModelProto scalarChainModel(const ChainedConv& conv, const std::vector<std::string>& watched, bool clipAttributes)
{
    ModelProto m;
    const auto scalar = [&m](const std::string& name, float v, Shape shape) {
        m.graph->initializer.push_back(initializer(name, Tensor::fromFloat(FloatBuffer(std::vector<float>{v}), shape)));
    };
    m.graph->initializer.push_back(initializer("W", randomF(conv.weight, 21)));
    std::vector<std::string> convInputs = {"X", "W"};
    if (conv.bias) {
        m.graph->initializer.push_back(initializer("bias", randomF({conv.weight[0]}, 23)));
        convInputs.push_back("bias");
    }
    scalar("scale", 0.7f, {1});
    scalar("shift", -0.1f, {1});
    scalar("three", 3.0f, {});
    scalar("zero", 0.0f, {});
    scalar("six", 6.0f, {});
    scalar("third", 1.0f / 3.0f, {});
    m.graph->input.push_back(floatValue("X"));
    m.graph->output.push_back(floatValue("Y"));
    for (const std::string& name : watched)
        m.graph->output.push_back(floatValue(name));
    m.graph->node = {node("conv", "Conv", convInputs, "A", conv.attributes),
                     node("scale", "Mul", {"scale", "A"}, "B"),
                     node("shift", "Add", {"B", "shift"}, "C"),
                     node("plus3", "Add", {"C", "three"}, "D"),
                     clipAttributes ? node("clip", "Clip", {"D"}, "E", {real("min", 0), real("max", 6)})
                                    : node("clip", "Clip", {"D", "zero", "six"}, "E"),
                     node("swish", "Mul", {"C", "E"}, "F"),
                     node("by6", "Div", {"F", "six"}, "G"),
                     node("from3", "Sub", {"three", "G"}, "H"),
                     node("into", "Div", {"third", "H"}, "Y")};
    m.opsetImport.push_back({"", clipAttributes ? 10 : 17});
    return m;
}

std::vector<std::string> opTypes(const OnnxGraphExecutor& executor)
{
    std::vector<std::string> ops;
    for (const auto& n : executor.nodes())
        ops.push_back(n->opType);
    return ops;
}

// The steps run inside the Conv; when its output is watched, the steps after the first reader run as one node
// of their own. Either way the values are those of the separate nodes.
TEST(PatternFusion, ScalarStepsRunInsideTheConvOrAsOneNodeWithTheSameValues)
{
    const std::vector<std::string> everyValue = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (const ChainedConv& conv : chainedConvs())
        for (const bool clipAttributes : {false, true}) {
            OnnxGraphExecutor inConv(scalarChainModel(conv, {}, clipAttributes)),
                ownNode(scalarChainModel(conv, {"A"}, clipAttributes)),
                separate(scalarChainModel(conv, everyValue, clipAttributes));
            const std::string what = std::string(conv.path) + (clipAttributes ? ", Clip attributes" : "");
            EXPECT_EQ(opTypes(inConv), (std::vector<std::string>{"_FusedConvChain"})) << what;
            EXPECT_EQ(opTypes(ownNode), (std::vector<std::string>{"Conv", "Mul", "_FusedScalarChain"}))
                << what;
            EXPECT_EQ(separate.nodes().size(), 9u) << what;
            // Odd sizes end the rows and product panels in partial vectors; 64 x 64 fills them.
            for (const Shape& s : {Shape{1, 2, 17, 19}, Shape{1, 2, 64, 64}}) {
                const Tensor x = randomF(s, 22);
                const Tensor want = separate.run({{"X", x}}, {"Y"})[0].second;
                for (OnnxGraphExecutor* fused : {&inConv, &ownNode}) {
                    const Tensor got = fused->run({{"X", x}}, {"Y"})[0].second;
                    ASSERT_EQ(got.shape, want.shape) << what;
                    EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                              std::vector<float>(want.floatData.begin(), want.floatData.end()))
                        << what << " " << shapeToString(s);
                }
            }
        }
}

// A Relu after a Conv is a Clip to [0, +inf) inside it, with the Relu's values; a Relu alone is left alone.
TEST(PatternFusion, AReluAfterAConvRunsInsideIt)
{
    auto model = [](bool watchConv) {
        ModelProto m;
        m.graph->initializer.push_back(initializer("W", randomF({3, 2, 1, 1}, 31)));
        m.graph->input.push_back(floatValue("X"));
        m.graph->output.push_back(floatValue("Y"));
        if (watchConv)
            m.graph->output.push_back(floatValue("A"));
        m.graph->node = {node("conv", "Conv", {"X", "W"}, "A"), node("relu", "Relu", {"A"}, "Y")};
        m.opsetImport.push_back({"", 17});
        return m;
    };
    OnnxGraphExecutor fused(model(false)), separate(model(true));
    EXPECT_EQ(opTypes(fused), (std::vector<std::string>{"_FusedConvChain"}));
    EXPECT_EQ(opTypes(separate), (std::vector<std::string>{"Conv", "Relu"}));
    const Tensor x = randomF({1, 2, 9, 13}, 32);
    const Tensor want = separate.run({{"X", x}}, {"Y"})[0].second;
    const Tensor got = fused.run({{"X", x}}, {"Y"})[0].second;
    EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
              std::vector<float>(want.floatData.begin(), want.floatData.end()));
}

// A bias kept in an Add of its own, Identity nodes (as exporters write casts that change nothing) and a Gelu after
// a Conv all run inside it. The bias is added in the path's own order (the depthwise sums start from it, Winograd
// adds it in double): those two may differ from adding it afterwards in the last bits, by far less than 4e-6 on
// these values of magnitude 1; the others give the separate nodes' values exactly.
TEST(PatternFusion, ASeparateBiasIdentitiesAndAGeluAfterAConvRunInsideIt)
{
    auto model = [](const ChainedConv& conv, const std::vector<std::string>& watched) {
        ModelProto m;
        m.graph->initializer = {initializer("W", randomF(conv.weight, 41)),
                                initializer("bias", randomF({1, conv.weight[0], 1, 1}, 42))};
        for (const auto& [name, v] : {std::pair{"root2", 1.4142135f}, {"one", 1.0f}, {"half", 0.5f}})
            m.graph->initializer.push_back(initializer(name, Tensor::fromFloat(FloatBuffer(std::vector<float>{v}), {})));
        m.graph->input.push_back(floatValue("X"));
        m.graph->output.push_back(floatValue("Y"));
        for (const std::string& name : watched)
            m.graph->output.push_back(floatValue(name));
        m.graph->node = {node("conv", "Conv", {"X", "W"}, "A", conv.attributes),
                         node("bias", "Add", {"A", "bias"}, "B"),
                         node("cast", "Identity", {"B"}, "C"),
                         node("scaled", "Div", {"C", "root2"}, "D"),
                         node("erf", "Erf", {"D"}, "E"),
                         node("plus1", "Add", {"E", "one"}, "F"),
                         node("times", "Mul", {"C", "F"}, "G"),
                         node("halved", "Mul", {"G", "half"}, "Y")};
        m.opsetImport.push_back({"", 17});
        return m;
    };
    for (const ChainedConv& conv : chainedConvs()) {
        OnnxGraphExecutor fused(model(conv, {})), separate(model(conv, {"A", "C"}));
        EXPECT_EQ(opTypes(fused), (std::vector<std::string>{"_FusedConvChain"})) << conv.path;
        EXPECT_EQ(opTypes(separate), (std::vector<std::string>{"Conv", "Add", "Identity", "_FusedGelu"}))
            << conv.path;
        const std::string path = conv.path;
        const bool exact = path == "pointwise" || path == "columns" || path == "few outputs";
        for (const Shape& s : {Shape{1, 2, 17, 19}, Shape{2, 2, 64, 64}}) {
            const Tensor x = randomF(s, 43);
            const Tensor want = separate.run({{"X", x}}, {"Y"})[0].second;
            const Tensor got = fused.run({{"X", x}}, {"Y"})[0].second;
            ASSERT_EQ(got.shape, want.shape) << conv.path;
            for (int64_t i = 0; i < got.length(); ++i)
                ASSERT_NEAR(got.floatData[i], want.floatData[i], exact ? 0.0 : 4e-6)
                    << conv.path << " " << shapeToString(s) << " at " << i;
        }
    }
}

// A residual Add after a Conv (and after its steps) is made inside the Conv with the Add's values, whichever operand
// the Conv's output is; a residual that only broadcasts to the output is added afterwards, with the same values.
TEST(PatternFusion, AResidualAddAfterAConvRunsInsideIt)
{
    auto model = [](const ChainedConv& conv, bool relu, bool residualFirst, bool watched) {
        ModelProto m;
        m.graph->initializer = {initializer("W", randomF(conv.weight, 51)),
                                initializer("B", randomF({conv.weight[0]}, 52))};
        m.graph->input = {floatValue("X"), floatValue("R")};
        m.graph->output.push_back(floatValue("Y"));
        if (watched)
            m.graph->output.push_back(floatValue("A"));
        m.graph->node = {node("conv", "Conv", {"X", "W", "B"}, "A", conv.attributes)};
        std::string last = "A";
        if (relu) {
            m.graph->node.push_back(node("relu", "Relu", {"A"}, "C"));
            last = "C";
        }
        m.graph->node.push_back(node("residual", "Add", residualFirst ? std::vector<std::string>{"R", last}
                                                                      : std::vector<std::string>{last, "R"},
                                     "Y"));
        m.opsetImport.push_back({"", 17});
        return m;
    };
    for (const ChainedConv& conv : chainedConvs())
        for (const bool relu : {false, true}) {
            const std::string what = std::string(conv.path) + (relu ? " with a Relu" : "");
            OnnxGraphExecutor fused(model(conv, relu, relu, false)), separate(model(conv, relu, relu, true));
            EXPECT_EQ(opTypes(fused), (std::vector<std::string>{"_FusedConvAdd"})) << what;
            EXPECT_EQ(separate.nodes().size(), relu ? 3u : 2u) << what;
            for (const Shape& s : {Shape{1, 2, 17, 19}, Shape{2, 2, 64, 64}}) {
                const Tensor x = randomF(s, 53);
                const Shape out = separate.run({{"X", x}, {"R", randomF({1}, 55)}}, {"A"})[0].second.shape;
                for (const Shape& r : {out, Shape{1, out[1], 1, 1}}) {
                    const Tensor residual = randomF(r, 54);
                    const Tensor want = separate.run({{"X", x}, {"R", residual}}, {"Y"})[0].second;
                    const Tensor got = fused.run({{"X", x}, {"R", residual}}, {"Y"})[0].second;
                    ASSERT_EQ(got.shape, want.shape) << what;
                    EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                              std::vector<float>(want.floatData.begin(), want.floatData.end()))
                        << what << " " << shapeToString(s) << " residual " << shapeToString(r);
                }
            }
        }
}

// A constant row added to the product of a constant matrix (a linear layer's bias) is added inside the product,
// with the Add's values, for one row and for many, either operand order and a [1, N] row; a bias with more than
// one row stays an Add of its own.
TEST(PatternFusion, ALinearLayersBiasIsAddedInsideItsProduct)
{
    auto model = [](const Shape& bias, bool biasFirst, bool watched, int64_t k = 7) {
        ModelProto m;
        m.graph->initializer = {initializer("W", randomF({k, bias.back()}, 61)),
                                initializer("bias", randomF(bias, 62))};
        m.graph->input.push_back(floatValue("X"));
        m.graph->output.push_back(floatValue("Y"));
        if (watched)
            m.graph->output.push_back(floatValue("A"));
        m.graph->node = {node("product", "MatMul", {"X", "W"}, "A"),
                         node("bias", "Add", biasFirst ? std::vector<std::string>{"bias", "A"}
                                                       : std::vector<std::string>{"A", "bias"},
                              "Y")};
        m.opsetImport.push_back({"", 17});
        return m;
    };
    const auto same = [](const Tensor& got, const Tensor& want) {
        ASSERT_EQ(got.shape, want.shape);
        EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                  std::vector<float>(want.floatData.begin(), want.floatData.end()));
    };
    for (const auto& [bias, biasFirst] : {std::pair{Shape{37}, false}, {Shape{37}, true}, {Shape{1, 37}, false}}) {
        OnnxGraphExecutor fused(model(bias, biasFirst, false)), separate(model(bias, biasFirst, true));
        EXPECT_EQ(opTypes(fused), (std::vector<std::string>{"_FusedMatMulAdd"}));
        EXPECT_EQ(opTypes(separate), (std::vector<std::string>{"MatMul", "Add"}));
        for (const Shape& s : {Shape{1, 7}, Shape{2, 5, 7}, Shape{70, 7}}) {
            SCOPED_TRACE(shapeToString(s) + " bias " + shapeToString(bias));
            const Tensor x = randomF(s, 63);
            same(fused.run({{"X", x}}, {"Y"})[0].second, separate.run({{"X", x}}, {"Y"})[0].second);
        }
    }
    EXPECT_EQ(opTypes(OnnxGraphExecutor(model({5, 37}, false, false))), (std::vector<std::string>{"MatMul", "Add"}));
    // A weight large enough for the matrix workers still goes to them, the bias added after.
    OnnxGraphExecutor pooled(model({256}, false, false, 256)), separate(model({256}, false, true, 256));
    pooled.parallelize(1);
    const Tensor x = randomF({8, 256}, 64);
    same(pooled.run({{"X", x}}, {"Y"})[0].second, separate.run({{"X", x}}, {"Y"})[0].second);
    pooled.dispose();
}

// A gate multiplied into a branch and added to the shortcut runs as one pass with the two nodes' values, in either
// operand order; a gate that is not one value per channel takes the two kernels' broadcasting.
TEST(PatternFusion, AGatedBranchAddedToItsShortcutIsOnePass)
{
    auto model = [](bool gateFirst, bool watched) {
        ModelProto m;
        m.graph->input = {floatValue("X"), floatValue("G"), floatValue("R")};
        m.graph->output.push_back(floatValue("Y"));
        if (watched)
            m.graph->output.push_back(floatValue("A"));
        m.graph->node = {node("gate", "Mul", gateFirst ? std::vector<std::string>{"G", "X"}
                                                       : std::vector<std::string>{"X", "G"},
                              "A"),
                         node("shortcut", "Add", {"R", "A"}, "Y")};
        m.opsetImport.push_back({"", 17});
        return m;
    };
    for (const bool gateFirst : {false, true}) {
        OnnxGraphExecutor fused(model(gateFirst, false)), separate(model(gateFirst, true));
        EXPECT_EQ(opTypes(fused), (std::vector<std::string>{"_FusedMulAdd"}));
        EXPECT_EQ(opTypes(separate), (std::vector<std::string>{"Mul", "Add"}));
        const Tensor x = randomF({2, 3, 17, 19}, 71), r = randomF({2, 3, 17, 19}, 72);
        for (const Shape& gate : {Shape{2, 3, 1, 1}, Shape{1, 3, 1, 1}, Shape{1, 1, 1, 19}}) {
            const Tensor g = randomF(gate, 73);
            const Tensor want = separate.run({{"X", x}, {"G", g}, {"R", r}}, {"Y"})[0].second;
            const Tensor got = fused.run({{"X", x}, {"G", g}, {"R", r}}, {"Y"})[0].second;
            ASSERT_EQ(got.shape, want.shape);
            EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
                      std::vector<float>(want.floatData.begin(), want.floatData.end()))
                << "gate " << shapeToString(gate) << (gateFirst ? ", gate first" : "");
        }
    }
}

}  // namespace
