#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/pool/gemm_pool.h"

namespace onnxi {

void OnnxGraphExecutor::parallelize(int threads)
{
    std::vector<std::pair<std::string, WeightRecord>> records;
    auto record = [&records](const std::string& key, const Tensor& t) {
        for (auto& r : records)
            if (r.first == key) {
                r.second = {t.floatData, t.shape[0], t.shape[1]};
                return;
            }
        records.push_back({key, {t.floatData, t.shape[0], t.shape[1]}});
    };
    // Only matrix weights are split; a convolution's kernel shares its loops with the pool instead (parallelFor).
    // With loop helpers a product shares its loop too: the run's own thread then takes part and each of the
    // `threads` cores works on it, where the two matrix workers would leave the caller waiting.
    if (threads == 1)
        for (const auto& node : nodes_) {
            // A MatMul with its bias row added inside is still a MatMul by its weight.
            const bool matmul = node->opType == "MatMul" || node->opType == "_FusedMatMulAdd";
            if (!matmul && node->opType != "Gemm")
                continue;
            if (node->input.size() < 2)
                continue;
            auto it = initializers_.find(node->input[1]);
            if (it == initializers_.end())
                continue;
            const Tensor& w = it->second;
            if (!w.isFloat() || w.rank() != 2 || w.length() < GemmPool::kMinWeightElements)
                continue;
            if (matmul)
                record(node->input[1], w);
            else
                record("gemm:" + node->input[1], AttrMap(*node).intOr("transB", 0) != 0 ? opTranspose(w, {1, 0}) : w);
        }
    auto pool = GemmPool::spawn(records, threads);
    std::lock_guard lock(poolMutex_);
    pool_ = std::move(pool);
}

void OnnxGraphExecutor::dispose()
{
    std::shared_ptr<GemmPool> pool;
    {
        std::lock_guard lock(poolMutex_);
        pool.swap(pool_);
    }
    if (pool)
        pool->dispose();
    blockCache_->trim();
}

bool OnnxGraphExecutor::hasPool() const
{
    std::lock_guard lock(poolMutex_);
    return pool_ != nullptr;
}

std::optional<std::vector<Tensor>> OnnxGraphExecutor::tryPoolOffload(GemmPool& pool, const NodeProto& node,
                                                                     const InputList& inputs, const AttrMap& attrs)
{
    const bool withBias = node.opType == "_FusedMatMulAdd";
    const bool isMatMul = node.opType == "MatMul" || withBias;
    if ((!isMatMul && node.opType != "Gemm") || node.input.size() < 2 || inputs.empty() || !inputs[0])
        return std::nullopt;
    const PartitionedWeight* w = pool.weight((isMatMul ? "" : "gemm:") + node.input[1]);
    const Tensor& a = *inputs[0];
    if (!w || !a.isFloat())
        return std::nullopt;
    if (isMatMul) {
        if (a.rank() < 2 || a.shape.back() != w->k || w->k == 0)
            return std::nullopt;
        const int64_t rows = a.length() / w->k;
        if (rows < GemmPool::kMinRows)
            return std::nullopt;
        if (withBias && (inputs.size() < 3 || !inputs[2]))
            return std::nullopt;
        Shape shape(a.shape.begin(), a.shape.end() - 1);
        shape.push_back(w->n);
        const Tensor y = Tensor::fromFloat(pool.matmul(node.input[1], a.floatData, rows).get(), shape);
        return std::vector<Tensor>{withBias ? opAdd(y, *inputs[2]) : y};
    }
    if (a.rank() != 2 || attrs.intOr("transA", 0) != 0 || a.shape[1] != w->k || a.shape[0] < GemmPool::kMinRows)
        return std::nullopt;
    const int64_t m = a.shape[0];
    Tensor y = Tensor::fromFloat(pool.matmul("gemm:" + node.input[1], a.floatData, m).get(), {m, w->n});
    const double alpha = attrs.floatOr("alpha", 1.0);
    if (alpha != 1)
        for (float& v : y.floatData)
            v = static_cast<float>(v) * static_cast<float>(alpha);
    if (inputs.size() > 2 && inputs[2]) {
        Tensor c = *inputs[2];
        const double beta = attrs.floatOr("beta", 1.0);
        if (beta != 1) {
            const Tensor b = Tensor::scalarFloat(beta);
            auto fast = arithFloatFast(c, b, Arith::mul);
            c = fast ? *fast : elementwiseBinary(c, b, [](double x, double s) { return x * s; });
        }
        auto sum = arithFloatFast(y, c, Arith::add);
        y = sum ? *sum : elementwiseBinary(y, c, [](double x, double s) { return x + s; });
    }
    return std::vector<Tensor>{y};
}

}  // namespace onnxi
