#include <algorithm>

#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/model/tensor_from_proto.h"

namespace onnxi {
namespace {

bool truthy(const Tensor& t)
{
    if (t.length() < 1)
        throw ArgumentError("Condition tensor is empty");
    return t.getI(0) != 0;
}

const Tensor& present(const InputList& inputs, size_t i, const char* what)
{
    if (i >= inputs.size() || !inputs[i])
        throw ArgumentError(std::string(what) + " input " + std::to_string(i) + " is absent");
    return *inputs[i];
}

}  // namespace

std::vector<Tensor> OnnxGraphExecutor::execSubgraph(const GraphProto& body, const ValueTable& scope,
                                                    const InputList& bound)
{
    ValueTable values = scope;
    for (const TensorProto& t : body.initializer)
        values[t.name] = tensorFromProto(t);
    for (size_t j = 0; j < body.input.size() && j < bound.size(); ++j)
        if (bound[j])
            values[body.input[j].name] = *bound[j];
    execNodes(body.node, values, nullptr, true);
    std::vector<Tensor> out;
    for (const ValueInfoProto& o : body.output) {
        auto it = values.find(o.name);
        if (it == values.end())
            throw StateError("Subgraph output \"" + o.name + "\" has no value");
        out.push_back(it->second);
    }
    return out;
}

std::vector<Tensor> OnnxGraphExecutor::runIf(const InputList& inputs, const AttrMap& attrs, const ValueTable& scope)
{
    const bool cond = truthy(present(inputs, 0, "If condition"));
    const char* branch = cond ? "then_branch" : "else_branch";
    auto g = attrs.getGraph(branch);
    if (!g)
        throw ArgumentError(std::string("If node has no ") + branch);
    return execSubgraph(*g, scope, {});
}

std::vector<Tensor> OnnxGraphExecutor::runLoop(const InputList& inputs, const AttrMap& attrs,
                                               const ValueTable& scope)
{
    auto body = attrs.getGraph("body");
    if (!body)
        throw ArgumentError("Loop node has no body");
    std::optional<int64_t> limit;
    if (!inputs.empty() && inputs[0]) {
        if (inputs[0]->length() < 1)
            throw ArgumentError("Loop trip count is empty");
        limit = inputs[0]->getI(0);
    }
    bool cond = inputs.size() < 2 || !inputs[1] ? true : truthy(*inputs[1]);
    std::vector<Tensor> carried;
    for (size_t i = 2; i < inputs.size(); ++i)
        carried.push_back(present(inputs, i, "Loop carried"));
    const int64_t N = static_cast<int64_t>(carried.size());
    const int64_t K = static_cast<int64_t>(body->output.size()) - N - 1;
    if (K < 0)
        throw ArgumentError("Loop body declares " + std::to_string(body->output.size()) + " outputs for "
                            + std::to_string(N) + " carried values");
    std::vector<std::vector<Tensor>> scans(static_cast<size_t>(K));
    for (int64_t i = 0; cond && (!limit || i < *limit); ++i) {
        InputList bound{Tensor::scalarInt(i), Tensor::scalarInt(1)};
        for (const Tensor& t : carried)
            bound.push_back(t);
        std::vector<Tensor> out = execSubgraph(*body, scope, bound);
        cond = truthy(out[0]);
        for (int64_t j = 0; j < N; ++j)
            carried[static_cast<size_t>(j)] = out[static_cast<size_t>(1 + j)];
        for (int64_t j = 0; j < K; ++j)
            scans[static_cast<size_t>(j)].push_back(out[static_cast<size_t>(N + 1 + j)]);
    }
    std::vector<Tensor> results = carried;
    for (const auto& s : scans)
        results.push_back(stack(s));
    return results;
}

std::vector<Tensor> OnnxGraphExecutor::runScan(const NodeProto& node, const InputList& inputs, const AttrMap& attrs,
                                               const ValueTable& scope)
{
    auto body = attrs.getGraph("body");
    if (!body)
        throw ArgumentError("Scan node has no body");
    const auto S = attrs.getInt("num_scan_inputs");
    if (!S)
        throw ArgumentError("Scan node has no num_scan_inputs");
    const int64_t names = static_cast<int64_t>(node.input.size());
    if (*S > names || *S < 0)
        throw ArgumentError("Scan num_scan_inputs " + std::to_string(*S) + " exceeds its " + std::to_string(names)
                            + " inputs");
    const int64_t N = names - *S;
    std::vector<Tensor> state, scanIn;
    for (int64_t i = 0; i < names; ++i)
        (i < N ? state : scanIn).push_back(present(inputs, static_cast<size_t>(i), "Scan"));
    const auto inAxes = attrs.getInts("scan_input_axes");
    const auto inDirs = attrs.getInts("scan_input_directions");
    const auto outAxes = attrs.getInts("scan_output_axes");
    const auto outDirs = attrs.getInts("scan_output_directions");
    auto listAt = [](const std::optional<std::vector<int64_t>>& l, size_t j) {
        return l && j < l->size() ? (*l)[j] : 0;
    };
    std::vector<int64_t> axes;
    for (size_t j = 0; j < scanIn.size(); ++j) {
        int64_t a = listAt(inAxes, j);
        if (a < 0)
            a += scanIn[j].rank();
        if (a < 0 || a >= scanIn[j].rank())
            throw ArgumentError("Scan input axis " + std::to_string(listAt(inAxes, j)) + " is outside rank "
                                + std::to_string(scanIn[j].rank()));
        axes.push_back(a);
    }
    const int64_t L = scanIn.empty() ? 0 : scanIn[0].shape[axes[0]];
    for (size_t j = 1; j < scanIn.size(); ++j)
        if (scanIn[j].shape[axes[j]] < L)
            throw ArgumentError("Scan input " + std::to_string(j) + " is shorter than the sequence length "
                                + std::to_string(L));
    const int64_t K = static_cast<int64_t>(body->output.size()) - N;
    if (K < 0)
        throw ArgumentError("Scan body declares too few outputs");
    auto sliceAt = [](const Tensor& t, int64_t axis, int64_t pos) {
        if (axis != 0)
            return opSqueeze(opSlice(t, {pos}, {pos + 1}, std::vector<int64_t>{axis}, std::nullopt),
                             std::vector<int64_t>{axis});
        const int64_t inner = t.shape[0] == 0 ? 0 : t.length() / t.shape[0];
        const Shape shape(t.shape.begin() + 1, t.shape.end());
        if (t.dtype == DType::float32)
            return Tensor::fromFloat(t.floatData.view(inner * pos, inner), shape);
        if (t.dtype == DType::int64)
            return Tensor::fromInt64(t.int64Data.view(inner * pos, inner), shape);
        throw ArgumentError("Scan cannot view a " + std::string(dtypeName(t.dtype)) + " input along axis 0");
    };
    std::vector<std::vector<Tensor>> scans(static_cast<size_t>(K));
    for (int64_t t = 0; t < L; ++t) {
        InputList bound(state.begin(), state.end());
        for (size_t j = 0; j < scanIn.size(); ++j)
            bound.push_back(sliceAt(scanIn[j], axes[j], listAt(inDirs, j) == 1 ? L - 1 - t : t));
        std::vector<Tensor> out = execSubgraph(*body, scope, bound);
        for (int64_t i = 0; i < N; ++i)
            state[static_cast<size_t>(i)] = out[static_cast<size_t>(i)];
        for (int64_t j = 0; j < K; ++j)
            scans[static_cast<size_t>(j)].push_back(out[static_cast<size_t>(N + j)]);
    }
    std::vector<Tensor> results = state;
    for (size_t j = 0; j < scans.size(); ++j) {
        std::vector<Tensor> list = scans[j];
        if (listAt(outDirs, j) == 1)
            std::reverse(list.begin(), list.end());
        int64_t axis = listAt(outAxes, j);
        if (axis == 0) {
            results.push_back(stack(list));
            continue;
        }
        if (list.empty())
            throw ArgumentError("Scan output " + std::to_string(j) + " is empty but has output axis "
                                + std::to_string(axis));
        if (axis < 0)
            axis += list[0].rank() + 1;
        std::vector<Tensor> parts;
        for (const Tensor& t : list)
            parts.push_back(opUnsqueeze(t, {axis}));
        results.push_back(opConcat(parts, axis));
    }
    return results;
}

Tensor OnnxGraphExecutor::stack(const std::vector<Tensor>& tensors)
{
    if (tensors.empty())
        return Tensor::fromFloat(FloatBuffer(0), {0});
    const Tensor& first = tensors[0];
    const int64_t block = first.length();
    Shape shape{static_cast<int64_t>(tensors.size())};
    shape.insert(shape.end(), first.shape.begin(), first.shape.end());
    const int64_t n = checkedCount(shape, "stack");
    for (const Tensor& t : tensors)
        if (t.bufferSize() < block)
            throw ArgumentError("Cannot stack " + t.toString() + " after " + first.toString());
    if (first.isFloat()) {
        FloatBuffer out(n);
        for (size_t i = 0; i < tensors.size(); ++i) {
            if (!tensors[i].isFloat())
                throw ArgumentError("Cannot stack " + tensors[i].toString() + " after a float32 tensor");
            std::copy_n(tensors[i].floatData.data(), block, out.data() + static_cast<int64_t>(i) * block);
        }
        return Tensor::fromFloat(out, shape);
    }
    Int64Buffer out(n);
    for (size_t i = 0; i < tensors.size(); ++i) {
        const Int64Buffer v = tensors[i].asIntList();
        std::copy_n(v.data(), block, out.data() + static_cast<int64_t>(i) * block);
    }
    return Tensor::fromInt64(out, shape);
}

}  // namespace onnxi
