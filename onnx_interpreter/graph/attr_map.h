#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/model/onnx_proto.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Typed access to one node's attributes; the declared attribute type is never consulted.
class AttrMap {
public:
    explicit AttrMap(const NodeProto& node);

    std::optional<int64_t> getInt(const std::string& name) const;
    std::optional<std::vector<int64_t>> getInts(const std::string& name) const;
    std::optional<double> getFloat(const std::string& name) const;
    std::optional<std::vector<double>> getFloats(const std::string& name) const;
    std::optional<std::string> getString(const std::string& name) const;
    std::optional<std::vector<std::string>> getStrings(const std::string& name) const;
    std::optional<Tensor> getTensor(const std::string& name) const;
    std::shared_ptr<const GraphProto> getGraph(const std::string& name) const;
    Tensor constantTensor() const;

    int64_t intOr(const std::string& name, int64_t fallback) const { return getInt(name).value_or(fallback); }
    double floatOr(const std::string& name, double fallback) const { return getFloat(name).value_or(fallback); }
    std::string stringOr(const std::string& name, const std::string& fallback) const
    {
        return getString(name).value_or(fallback);
    }

private:
    const AttributeProto* find(const std::string& name) const;
    std::map<std::string, const AttributeProto*> attrs_;
};

}  // namespace onnxi
