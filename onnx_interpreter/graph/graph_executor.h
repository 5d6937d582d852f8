#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "onnx_interpreter/graph/attr_map.h"
#include "onnx_interpreter/model/onnx_proto.h"
#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

struct WinogradF2x2Plan;

using ValueTable = std::unordered_map<std::string, Tensor>;
using InputList = std::vector<std::optional<Tensor>>;
using NodeList = std::vector<std::shared_ptr<const NodeProto>>;
using NamedTensors = std::vector<std::pair<std::string, Tensor>>;

class OnnxGraphExecutor {
public:
    explicit OnnxGraphExecutor(const ModelProto& model);
    ~OnnxGraphExecutor();

    std::vector<TensorSpec> inputSpecs() const;
    std::vector<std::string> outputNames() const;

    // Runs the graph on the calling thread; one run at a time per executor.
    NamedTensors run(const std::map<std::string, Tensor>& inputs, const std::vector<std::string>& wanted);
    void validateInputs(const std::map<std::string, Tensor>& inputs) const;
    std::vector<std::vector<std::string>> releasePlan(const NodeList& nodes,
                                                      const std::vector<std::string>& wanted) const;
    // release[i] lists the values no node after node i reads; they are dropped once node i has run.
    void execNodes(const NodeList& nodes, ValueTable& values, GemmPool* pool, bool subgraph,
                   const std::vector<std::vector<std::string>>* release = nullptr);

    std::vector<Tensor> dispatch(const NodeProto& node, const InputList& inputs, const AttrMap& attrs);

    std::vector<Tensor> execSubgraph(const GraphProto& body, const ValueTable& scope, const InputList& bound);
    std::vector<Tensor> runIf(const InputList& inputs, const AttrMap& attrs, const ValueTable& scope);
    std::vector<Tensor> runLoop(const InputList& inputs, const AttrMap& attrs, const ValueTable& scope);
    std::vector<Tensor> runScan(const NodeProto& node, const InputList& inputs, const AttrMap& attrs,
                                const ValueTable& scope);
    static Tensor stack(const std::vector<Tensor>& tensors);

    // Starts the pool: two matrix workers, and loop helpers so that a run's loops use `threads` cores.
    void parallelize(int threads = GemmPool::kDefaultThreads);
    // Stops the pool and returns the blocks held for reuse to the system; the executor stays usable.
    void dispose();
    bool hasPool() const;

    NodeList foldConstants(const NodeList& nodes);
    NodeList fusePatterns(const NodeList& nodes) const;

    const NodeList& nodes() const { return nodes_; }
    const std::map<std::string, Tensor>& initializers() const { return initializers_; }
    int64_t opset() const { return opset_; }
    // The ONNX element type number of an initializer, or 0 when the name is not an initializer.
    int32_t initializerType(const std::string& name) const;
    // True when a top-level graph input can replace the initializer of that name.
    bool isOverridable(const std::string& name) const;
    // The cached [1, 0] transpose of a constant Gemm weight, made on first use.
    Tensor transposedWeight(const std::string& name, const Tensor& b);
    // Per-Conv-node caches: the Winograd plan of a constant 3x3 weight, made on first use, and the column
    // workspace, grown to at least `floats` values. Both live as long as the executor.
    WinogradF2x2Plan& winogradPlan(const NodeProto& node, const Tensor& weight);
    std::vector<float>& convWorkspace(const NodeProto& node, int64_t floats);
    // The size of the column workspace held for the named Conv node (0 when it has none).
    int64_t convWorkspaceFloats(const std::string& nodeName) const;
    // The cache the runs take their large buffers from; closed when the executor goes.
    const BlockCache& blockCache() const { return *blockCache_; }

private:
    std::optional<std::vector<Tensor>> tryPoolOffload(GemmPool& pool, const NodeProto& node, const InputList& inputs,
                                                      const AttrMap& attrs);

    std::shared_ptr<const GraphProto> graph_;
    std::map<std::string, Tensor> initializers_;
    std::map<std::string, Tensor> transposedWeights_;
    std::map<const NodeProto*, std::shared_ptr<WinogradF2x2Plan>> winogradPlans_;
    std::map<const NodeProto*, std::vector<float>> convWorkspaces_;
    NodeList nodes_;
    std::shared_ptr<GemmPool> pool_;
    std::shared_ptr<BlockCache> blockCache_ = std::make_shared<BlockCache>();
    std::map<std::string, int32_t> initializerTypes_;
    int64_t opset_ = 0;
    mutable std::mutex poolMutex_;
    std::mutex runMutex_;
};

}  // namespace onnxi
