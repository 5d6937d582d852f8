#pragma once

#include <string>
#include <vector>

#include "onnx_interpreter/graph/graph_executor.h"

namespace onnxi {

// One dispatch call: the node, its input values and attributes, and the executor's caches.
struct DispatchCall {
    OnnxGraphExecutor& executor;
    const NodeProto& node;
    const InputList& inputs;
    const AttrMap& attrs;

    const Tensor& need(size_t i) const;
    bool has(size_t i) const { return i < inputs.size() && inputs[i].has_value(); }
    std::optional<Tensor> opt(size_t i) const { return has(i) ? inputs[i] : std::nullopt; }
    std::optional<std::vector<int64_t>> ints(size_t i) const;
    std::vector<Tensor> all() const;
    int64_t requiredInt(const char* name) const;
    double requiredFloat(const char* name) const;
};

using Kernel = std::vector<Tensor> (*)(DispatchCall&);

// The kernel registered for an op type, or null when the op type is known but not built yet, or unknown.
Kernel findKernel(const std::string& opType);
bool isImplemented(const std::string& opType);
// Every op type of the table, built or not, in table order.
const std::vector<std::string>& dispatchOpTypes();

}  // namespace onnxi
