#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace onnxi {

// The parts of the ONNX schema (onnx.proto) the interpreter reads.

struct GraphProto;

struct TensorProto {
    std::vector<int64_t> dims;
    int32_t dataType = 0;
    std::vector<float> floatData;
    std::vector<int32_t> int32Data;
    std::vector<int64_t> int64Data;
    std::vector<double> doubleData;
    std::string rawData;
    std::string name;
    int32_t dataLocation = 0;
};

struct AttributeProto {
    std::string name;
    float f = 0;
    // Set only on attributes the interpreter builds itself, which keep reals at double precision.
    std::optional<double> exactF;
    int64_t i = 0;
    std::string s;
    std::shared_ptr<TensorProto> t;
    std::shared_ptr<GraphProto> g;
    std::vector<float> floats;
    std::vector<int64_t> ints;
    std::vector<std::string> strings;
    std::vector<std::shared_ptr<GraphProto>> graphs;
};

struct DimensionProto {
    bool hasValue = false;
    int64_t value = 0;
    std::string param;
};

struct ValueInfoProto {
    std::string name;
    bool hasTensorType = false;
    int32_t elemType = 0;
    bool hasShape = false;
    std::vector<DimensionProto> dims;
};

struct NodeProto {
    std::vector<std::string> input;
    std::vector<std::string> output;
    std::string name;
    std::string opType;
    std::string domain;
    std::vector<AttributeProto> attribute;
};

struct GraphProto {
    std::string name;
    std::vector<std::shared_ptr<const NodeProto>> node;
    std::vector<TensorProto> initializer;
    std::vector<ValueInfoProto> input;
    std::vector<ValueInfoProto> output;
};

struct OperatorSetIdProto {
    std::string domain;
    int64_t version = 0;
};

struct ModelProto {
    std::shared_ptr<GraphProto> graph = std::make_shared<GraphProto>();
    std::vector<OperatorSetIdProto> opsetImport;
};

// Decodes protocol-buffer bytes; fails with std::runtime_error naming the problem and its byte offset.
ModelProto decodeModelProto(std::string_view bytes);
TensorProto decodeTensorProto(std::string_view bytes);

}  // namespace onnxi
