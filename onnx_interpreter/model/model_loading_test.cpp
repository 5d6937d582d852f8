#include <gtest/gtest.h>

#include <cmath>

#include "onnx_interpreter/model/onnx_model.h"
#include "onnx_interpreter/model/tensor_from_proto.h"
#include "onnx_interpreter/test_support/fixture_models.h"

using namespace onnxi;

namespace {

TensorProto proto(int32_t type, std::vector<int64_t> dims, std::string raw = {})
{
    TensorProto p;
    p.name = "w";
    p.dataType = type;
    p.dims = std::move(dims);
    p.rawData = std::move(raw);
    return p;
}

template <class E>
std::string failure(const TensorProto& p)
{
    try {
        tensorFromProto(p);
    } catch (const E& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

TEST(TensorFromProto, LengthChecksAndMessages)
{
    TensorProto inlineFloat = proto(1, {2, 2});
    inlineFloat.floatData = {1, 2, 3, 4, 5};
    EXPECT_EQ(failure<FormatError>(inlineFloat), "Tensor \"w\" inline data length 5 does not match shape product 4");
    EXPECT_EQ(tensorFromProto(proto(1, {3}, std::string(13, '\0'))).length(), 3);
    EXPECT_EQ(failure<FormatError>(proto(1, {3}, std::string(11, '\0'))),
              "Tensor \"w\" raw_data too short: 11 bytes for 3 elements of 4 bytes");
    EXPECT_EQ(failure<FormatError>(proto(8, {-1})), "Tensor \"w\" has a negative dimension -1");
    EXPECT_EQ(failure<UnsupportedError>(proto(8, {1})), "Unsupported ONNX TensorProto dataType 8 for \"w\"");
    EXPECT_EQ(failure<FormatError>(proto(1, {int64_t{1} << 40, int64_t{1} << 40})),
              "Tensor \"w\" shape [1099511627776, 1099511627776] overflows");
    TensorProto external = proto(1, {1});
    external.dataLocation = 1;
    EXPECT_NE(failure<StateError>(external).find("stores its weights externally"), std::string::npos);
    TensorProto boolInInt32 = proto(9, {2});
    boolInInt32.int32Data = {1, 0};
    EXPECT_NE(failure<FormatError>(boolInInt32).find("raw_data too short"), std::string::npos);
    EXPECT_EQ(tensorFromProto(proto(1, {0})).shape, Shape{0});
}

TEST(TensorFromProto, ElementTypes)
{
    const Tensor half = tensorFromProto(proto(10, {5}, std::string("\x00\x3c\x00\xc0\x01\x00\x00\x7c\x00\x80", 10)));
    EXPECT_EQ(half.floatData[0], 1.0f);
    EXPECT_EQ(half.floatData[1], -2.0f);
    EXPECT_EQ(half.floatData[2], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(half.floatData[3]));
    EXPECT_TRUE(std::signbit(half.floatData[4]));
    const Tensor i4 = tensorFromProto(proto(22, {2}, "\xf7"));
    EXPECT_EQ(i4.dtype, DType::int8);
    EXPECT_EQ(i4.getI(0), 7);
    EXPECT_EQ(i4.getI(1), -1);
    EXPECT_EQ(tensorFromProto(proto(21, {2}, "\xf7")).getI(1), 15);
    EXPECT_EQ(failure<FormatError>(proto(22, {3}, "\xf7")),
              "Tensor \"w\" raw_data too short: 2 bytes for 3 elements of 1 bytes");
    const Tensor b = tensorFromProto(proto(9, {3}, std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(b.dtype, DType::int64);
    EXPECT_EQ(b.getI(2), 1);
    TensorProto d = proto(11, {1});
    d.doubleData = {0.1};
    EXPECT_EQ(tensorFromProto(d).floatData[0], 0.1f);
    EXPECT_EQ(tensorFromProto(proto(6, {1}, "\xff\xff\xff\xff")).getI(0), -1);
}

TEST(OnnxModel, MalformedBytesFailWithFormatError)
{
    for (const std::string& bytes : {std::string("\x3a\x05\x0a", 3), std::string("\xff\xff", 2), std::string("\x0f")}) {
        try {
            OnnxModel::fromBytes(bytes);
            FAIL();
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Malformed ONNX model (protobuf decode): ", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(OnnxModel::fromBytes("")->executor().opset(), 0);
}

TEST(OnnxModel, OpsetSpecsAndInputValidation)
{
    auto model = OnnxModel::fromBytes(fixtures::fixtureBytes("if.onnx"));
    EXPECT_EQ(model->executor().opset(), 17);
    const auto specs = model->inputSpecs();
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[1].toString(), "TensorSpec(x, shape=[2], elemType=1)");
    EXPECT_EQ(model->outputNames(), std::vector<std::string>{"y"});
    auto runWith = [&](std::map<std::string, Tensor> in) { return model->run(in, {"y"}); };
    try {
        runWith({{"cond", Tensor::scalarFloat(1)}});
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Missing required input \"x\"");
    }
    try {
        runWith({{"cond", Tensor::scalarFloat(1)}, {"x", Tensor::zerosFloat({3})}});
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(),
                     "Input \"x\": dim 0 is 3, model declares fixed size 2 — this export does not support that shape");
    }
    EXPECT_THROW(runWith({{"cond", Tensor::scalarFloat(1)}, {"x", Tensor::zerosFloat({1, 2})}}), ArgumentError);
}
