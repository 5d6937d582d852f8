#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "onnx_interpreter/graph/graph_executor.h"

namespace onnxi {

// The interpreter's public model object: load once, run many times off the GUI thread.
class OnnxModel {
public:
    static std::shared_ptr<OnnxModel> fromBytes(std::string_view bytes);

    std::vector<TensorSpec> inputSpecs() const { return executor_->inputSpecs(); }
    std::vector<std::string> outputNames() const { return executor_->outputNames(); }

    // Runs on a background thread; runs of one model are serialised.
    std::future<NamedTensors> runAsync(std::map<std::string, Tensor> inputs, std::vector<std::string> wanted);
    NamedTensors run(const std::map<std::string, Tensor>& inputs, const std::vector<std::string>& wanted)
    {
        return executor_->run(inputs, wanted);
    }
    // Gives the model its background workers: the kernels' loops of a run then use up to `threads` cores, its
    // own included, and its large matrix products go to the two matrix workers.
    void parallelize(int threads = GemmPool::kDefaultThreads) { executor_->parallelize(threads); }
    // Stops the pool and frees the blocks the model held for reuse; the model stays usable.
    void dispose() { executor_->dispose(); }
    // Bytes of freed tensor blocks the model keeps for its next runs.
    size_t cachedBlockBytes() const { return executor_->blockCache().heldBytes(); }

    OnnxGraphExecutor& executor() { return *executor_; }

private:
    explicit OnnxModel(std::shared_ptr<OnnxGraphExecutor> executor) : executor_(std::move(executor)) {}
    std::shared_ptr<OnnxGraphExecutor> executor_;
};

}  // namespace onnxi
