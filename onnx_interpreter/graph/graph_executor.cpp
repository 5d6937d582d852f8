#include "onnx_interpreter/graph/graph_executor.h"

#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/kernels/winograd_plan.h"
#include "onnx_interpreter/model/tensor_from_proto.h"
#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

OnnxGraphExecutor::OnnxGraphExecutor(const ModelProto& model) : graph_(model.graph)
{
    for (const OperatorSetIdProto& id : model.opsetImport)
        if (id.domain.empty() && id.version > opset_)
            opset_ = id.version;
    for (const TensorProto& t : graph_->initializer) {
        initializers_[t.name] = tensorFromProto(t);
        initializerTypes_[t.name] = t.dataType;
    }
    nodes_ = fusePatterns(foldConstants(graph_->node));
}

OnnxGraphExecutor::~OnnxGraphExecutor()
{
    dispose();
    // Blocks still in use (outputs the caller keeps, this executor's own caches) go back to the system.
    blockCache_->close();
}

int32_t OnnxGraphExecutor::initializerType(const std::string& name) const
{
    auto it = initializerTypes_.find(name);
    return it == initializerTypes_.end() ? 0 : it->second;
}

std::vector<TensorSpec> OnnxGraphExecutor::inputSpecs() const
{
    std::vector<TensorSpec> specs;
    for (const ValueInfoProto& in : graph_->input) {
        if (initializers_.count(in.name))
            continue;
        TensorSpec spec{in.name, {}, in.elemType};
        for (const DimensionProto& d : in.dims)
            spec.shape.push_back(d.hasValue ? d.value : -1);
        specs.push_back(std::move(spec));
    }
    return specs;
}

std::vector<std::string> OnnxGraphExecutor::outputNames() const
{
    std::vector<std::string> names;
    for (const ValueInfoProto& out : graph_->output)
        names.push_back(out.name);
    return names;
}

bool OnnxGraphExecutor::isOverridable(const std::string& name) const
{
    for (const ValueInfoProto& in : graph_->input)
        if (in.name == name)
            return true;
    return false;
}

void OnnxGraphExecutor::validateInputs(const std::map<std::string, Tensor>& inputs) const
{
    for (const ValueInfoProto& in : graph_->input) {
        auto it = inputs.find(in.name);
        if (it == inputs.end()) {
            if (initializers_.count(in.name))
                continue;
            throw ArgumentError("Missing required input \"" + in.name + "\"");
        }
        if (in.dims.empty())
            continue;
        const Tensor& t = it->second;
        if (t.rank() != static_cast<int64_t>(in.dims.size()))
            throw ArgumentError("Input \"" + in.name + "\": rank " + std::to_string(t.rank())
                                + " provided, model declares rank " + std::to_string(in.dims.size()));
        for (size_t j = 0; j < in.dims.size(); ++j) {
            const int64_t declared = in.dims[j].hasValue ? in.dims[j].value : 0;
            if (declared > 0 && t.shape[j] != declared)
                throw ArgumentError("Input \"" + in.name + "\": dim " + std::to_string(j) + " is "
                                    + std::to_string(t.shape[j]) + ", model declares fixed size "
                                    + std::to_string(declared) + " — this export does not support that shape");
        }
    }
}

namespace {

void collectReads(const GraphProto& g, std::vector<std::string>& names)
{
    for (const auto& n : g.node) {
        names.insert(names.end(), n->input.begin(), n->input.end());
        for (const AttributeProto& a : n->attribute) {
            if (a.g)
                collectReads(*a.g, names);
            for (const auto& sub : a.graphs)
                collectReads(*sub, names);
        }
    }
}

// For each node, the values whose last reader it is (names read inside its bodies count as read by it).
// Graph outputs and the wanted values are never released. Dropping dead intermediates keeps the memory of a
// run near its live set instead of the sum of every tensor it makes.
std::vector<std::vector<std::string>> releasePlanFor(const NodeList& nodes, const std::vector<std::string>& keep)
{
    std::unordered_map<std::string, size_t> last;
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::vector<std::string> reads(nodes[i]->input.begin(), nodes[i]->input.end());
        for (const AttributeProto& a : nodes[i]->attribute) {
            if (a.g)
                collectReads(*a.g, reads);
            for (const auto& sub : a.graphs)
                collectReads(*sub, reads);
        }
        for (const std::string& r : reads)
            if (!r.empty())
                last[r] = i;
    }
    for (const std::string& k : keep)
        last.erase(k);
    std::vector<std::vector<std::string>> plan(nodes.size());
    for (const auto& [name, i] : last)
        plan[i].push_back(name);
    return plan;
}

}  // namespace

std::vector<std::vector<std::string>> OnnxGraphExecutor::releasePlan(const NodeList& nodes,
                                                                       const std::vector<std::string>& wanted) const
{
    std::vector<std::string> keep = wanted;
    for (const ValueInfoProto& out : graph_->output)
        keep.push_back(out.name);
    return releasePlanFor(nodes, keep);
}

NamedTensors OnnxGraphExecutor::run(const std::map<std::string, Tensor>& inputs,
                                    const std::vector<std::string>& wanted)
{
    std::lock_guard runLock(runMutex_);
    validateInputs(inputs);
    std::shared_ptr<GemmPool> pool;
    {
        std::lock_guard lock(poolMutex_);
        pool = pool_;
    }
    ValueTable values(initializers_.begin(), initializers_.end());
    for (const auto& [name, t] : inputs)
        values[name] = t;
    const auto release = releasePlan(nodes_, wanted);
    const BlockCacheScope cacheScope(blockCache_.get());
    const ParallelScope parallel(pool.get());
    execNodes(nodes_, values, pool.get(), false, &release);
    NamedTensors out;
    for (const std::string& name : wanted) {
        auto it = values.find(name);
        if (it == values.end())
            throw StateError("Output \"" + name + "\" has no value after the run");
        out.emplace_back(name, it->second);
    }
    return out;
}

namespace {

std::string inputShapes(const InputList& inputs)
{
    std::string s;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (i)
            s += ", ";
        s += inputs[i] ? shapeToString(inputs[i]->shape) : "null";
    }
    return s;
}

}  // namespace

void OnnxGraphExecutor::execNodes(const NodeList& nodes, ValueTable& values, GemmPool* pool, bool subgraph,
                                  const std::vector<std::vector<std::string>>* release)
{
    for (size_t index = 0; index < nodes.size(); ++index) {
        const NodeProto& node = *nodes[index];
        InputList inputs;
        for (const std::string& name : node.input) {
            auto it = name.empty() ? values.end() : values.find(name);
            inputs.push_back(it == values.end() ? std::nullopt : std::optional<Tensor>(it->second));
        }
        std::vector<Tensor> results;
        try {
            const AttrMap attrs(node);
            std::optional<std::vector<Tensor>> offloaded;
            if (pool && !subgraph)
                offloaded = tryPoolOffload(*pool, node, inputs, attrs);
            if (offloaded)
                results = std::move(*offloaded);
            else if (node.opType == "If")
                results = runIf(inputs, attrs, values);
            else if (node.opType == "Loop")
                results = runLoop(inputs, attrs, values);
            else if (node.opType == "Scan")
                results = runScan(node, inputs, attrs, values);
            else
                results = dispatch(node, inputs, attrs);
        } catch (const std::exception& e) {
            std::string where = "ONNX graph execution failed at node \"" + node.name + "\" (op=" + node.opType;
            if (subgraph)
                where += ", input shapes: " + inputShapes(inputs);
            throw StateError(where + "): " + e.what());
        }
        for (size_t i = 0; i < node.output.size() && i < results.size(); ++i)
            if (!node.output[i].empty())
                values[node.output[i]] = results[i];
        if (release)
            for (const std::string& name : (*release)[index])
                values.erase(name);
    }
}

Tensor OnnxGraphExecutor::transposedWeight(const std::string& name, const Tensor& b)
{
    auto it = transposedWeights_.find(name);
    if (it == transposedWeights_.end())
        it = transposedWeights_.emplace(name, opTranspose(b, {1, 0})).first;
    return it->second;
}

WinogradF2x2Plan& OnnxGraphExecutor::winogradPlan(const NodeProto& node, const Tensor& weight)
{
    auto it = winogradPlans_.find(&node);
    if (it == winogradPlans_.end())
        it = winogradPlans_.emplace(&node, std::make_shared<WinogradF2x2Plan>(pretransformWinogradF2x2(weight))).first;
    return *it->second;
}

std::vector<float>& OnnxGraphExecutor::convWorkspace(const NodeProto& node, int64_t floats)
{
    std::vector<float>& w = convWorkspaces_[&node];
    if (static_cast<int64_t>(w.size()) < floats)
        w.resize(static_cast<size_t>(floats));
    return w;
}

int64_t OnnxGraphExecutor::convWorkspaceFloats(const std::string& nodeName) const
{
    for (const auto& [node, buffer] : convWorkspaces_)
        if (node->name == nodeName)
            return static_cast<int64_t>(buffer.size());
    return 0;
}

}  // namespace onnxi
