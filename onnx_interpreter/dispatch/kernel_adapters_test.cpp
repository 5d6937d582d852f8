#include <gtest/gtest.h>

#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

using Doubles = std::vector<double>;

AttributeProto intAttr(const std::string& name, int64_t v)
{
    AttributeProto a;
    a.name = name;
    a.i = v;
    return a;
}

AttributeProto floatsAttr(const std::string& name, std::vector<float> v)
{
    AttributeProto a;
    a.name = name;
    a.floats = std::move(v);
    return a;
}

AttributeProto stringAttr(const std::string& name, std::string v)
{
    AttributeProto a;
    a.name = name;
    a.s = std::move(v);
    return a;
}

// One node over graph inputs named as its inputs, with optional initializers; output "Y".
struct OneNode {
    ModelProto model;

    OneNode(const std::string& op, std::vector<std::string> inputs, std::vector<AttributeProto> attrs = {},
            int64_t opset = 17)
    {
        auto node = std::make_shared<NodeProto>();
        node->opType = op;
        node->input = inputs;
        node->output = {"Y"};
        node->attribute = std::move(attrs);
        for (const std::string& name : inputs) {
            if (name.empty())
                continue;
            ValueInfoProto v;
            v.name = name;
            model.graph->input.push_back(v);
        }
        ValueInfoProto y;
        y.name = "Y";
        model.graph->output.push_back(y);
        model.graph->node.push_back(node);
        model.opsetImport.push_back({"", opset});
    }

    OneNode& initializer(const std::string& name, int32_t dataType, std::string raw, Shape dims)
    {
        TensorProto t;
        t.name = name;
        t.dataType = dataType;
        t.rawData = std::move(raw);
        t.dims = std::move(dims);
        model.graph->initializer.push_back(t);
        auto& in = model.graph->input;
        in.erase(std::remove_if(in.begin(), in.end(), [&](const ValueInfoProto& v) { return v.name == name; }),
                 in.end());
        return *this;
    }

    Tensor run(const std::map<std::string, Tensor>& inputs)
    {
        OnnxGraphExecutor executor(model);
        return executor.run(inputs, {"Y"})[0].second;
    }
};

template <class F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(KernelAdapters, QuantizedOutputIsSignedForAnInt8ZeroPoint)
{
    const Tensor x = F({-1.5, 300});
    OneNode unsignedZp("QuantizeLinear", {"x", "s", "zp"});
    const Tensor u = unsignedZp.run({{"x", x}, {"s", F({1})}, {"zp", Tensor::fromUint8(Uint8Buffer(1), {})}});
    EXPECT_EQ(u.dtype, DType::uint8);
    EXPECT_EQ(values(u), (Doubles{0, 255}));
    OneNode signedZp("QuantizeLinear", {"x", "s", "zp"});
    signedZp.initializer("zp", 3, std::string(1, '\0'), {});
    const Tensor s = signedZp.run({{"x", x}, {"s", F({1})}});
    EXPECT_EQ(s.dtype, DType::int8);
    EXPECT_EQ(values(s), (Doubles{-2, 127}));
    OneNode blocked("QuantizeLinear", {"x", "s"}, {intAttr("block_size", 2)});
    EXPECT_NE(messageOf([&] { blocked.run({{"x", x}, {"s", F({1})}}); }).find("QuantizeLinear: block_size not supported"),
              std::string::npos);
}

TEST(KernelAdapters, ResizeTakesScalesFromTheOlderTwoInputForm)
{
    const Tensor x = F({1, 2}, {1, 1, 1, 2});
    OneNode older("Resize", {"x", "scales"}, {}, 10);
    EXPECT_EQ(values(older.run({{"x", x}, {"scales", F({1, 1, 1, 2})}})), (Doubles{1, 1, 2, 2}));
    OneNode current("Resize", {"x", "", "", "sizes"}, {stringAttr("mode", "linear"),
                                                       stringAttr("coordinate_transformation_mode", "align_corners")});
    EXPECT_EQ(values(current.run({{"x", x}, {"sizes", I({1, 1, 1, 3})}})), (Doubles{1, 1.5, 2}));
    OneNode cubic("Resize", {"x", "", "scales"}, {stringAttr("mode", "cubic")});
    EXPECT_NE(messageOf([&] { cubic.run({{"x", x}, {"scales", F({1, 1, 1, 2})}}); }).find("Resize: mode cubic not supported"),
              std::string::npos);
    OneNode upsample("Upsample", {"x"}, {floatsAttr("scales", {1, 1, 1, 2})}, 7);
    EXPECT_EQ(values(upsample.run({{"x", x}})), (Doubles{1, 1, 2, 2}));
}

TEST(KernelAdapters, RoiAlignCoordinateModeDefaultsByOpset)
{
    const Tensor x = F({0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 3, 3});
    const std::map<std::string, Tensor> in = {{"x", x}, {"rois", F({0, 0, 0, 0}, {1, 4})}, {"idx", I({0})}};
    // Opset 10: the region is widened to 1 x 1 around (0.5, 0.5); opset 16: an empty region at (-0.5, -0.5).
    EXPECT_EQ(values(OneNode("RoiAlign", {"x", "rois", "idx"}, {}, 10).run(in)), (Doubles{2}));
    EXPECT_EQ(values(OneNode("RoiAlign", {"x", "rois", "idx"}, {}, 16).run(in)), (Doubles{0}));
}

TEST(KernelAdapters, RecurrentAndNBitsRejectionsHappenBeforeWork)
{
    OneNode nbits("MatMulNBits", {"a", "b", "s", "zp", "g_idx"}, {intAttr("K", 2), intAttr("N", 1), intAttr("block_size", 2)});
    const Tensor any = F({1});
    EXPECT_NE(messageOf([&] { nbits.run({{"a", any}, {"b", any}, {"s", any}, {"zp", any}, {"g_idx", any}}); }).find("MatMulNBits: g_idx/bias inputs not supported"),
              std::string::npos);
    OneNode batchMajor("GRU", {"x", "w", "r"}, {intAttr("hidden_size", 1), intAttr("layout", 1)});
    EXPECT_NE(messageOf([&] {
                  batchMajor.run({{"x", F({1}, {1, 1, 1})}, {"w", F({1, 1, 1}, {1, 3, 1})}, {"r", F({1, 1, 1}, {1, 3, 1})}});
              }).find("GRU: layout 1 not supported"),
              std::string::npos);
}

}  // namespace
