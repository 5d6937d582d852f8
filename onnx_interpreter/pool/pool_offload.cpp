#include <algorithm>

#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/pool/gemm_pool.h"

namespace onnxi {

void OnnxGraphExecutor::parallelize()
{
    std::vector<std::pair<std::string, WeightRecord>> records;
    std::vector<std::pair<std::string, Tensor>> convs;
    auto record = [&records](const std::string& key, const Tensor& t) {
        for (auto& r : records)
            if (r.first == key) {
                r.second = {t.floatData, t.shape[0], t.shape[1]};
                return;
            }
        records.push_back({key, {t.floatData, t.shape[0], t.shape[1]}});
    };
    for (const auto& node : nodes_) {
        if (node->opType == "Conv") {
            auto it = node->input.size() >= 2 ? initializers_.find(node->input[1]) : initializers_.end();
            // Weights that fit the Winograd path or the 1 x 1 shortcut stay with the caller: a band of rows
            // would need a column matrix those paths do without.
            const AttrMap a(*node);
            if (it != initializers_.end() && it->second.isFloat() && it->second.rank() == 4
                && !isOverridable(node->input[1]) && !(it->second.shape[2] == 1 && it->second.shape[3] == 1)
                && !winogradAttributes(it->second, a.intOr("group", 1), a.getInts("strides"), a.getInts("dilations"),
                                       a.getInts("pads")))
                if (std::none_of(convs.begin(), convs.end(), [&](const auto& c) { return c.first == "conv:" + it->first; }))
                    convs.emplace_back("conv:" + it->first, it->second);
            continue;
        }
        if (node->opType != "MatMul" && node->opType != "Gemm")
            continue;
        if (node->input.size() < 2)
            continue;
        auto it = initializers_.find(node->input[1]);
        if (it == initializers_.end())
            continue;
        const Tensor& w = it->second;
        if (!w.isFloat() || w.rank() != 2 || w.length() < GemmPool::kMinWeightElements)
            continue;
        if (node->opType == "MatMul")
            record(node->input[1], w);
        else
            record("gemm:" + node->input[1], AttrMap(*node).intOr("transB", 0) != 0 ? opTranspose(w, {1, 0}) : w);
    }
    auto pool = GemmPool::spawn(records, convs);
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
}

bool OnnxGraphExecutor::poolHoldsConv(const std::string& weightName) const
{
    std::lock_guard lock(poolMutex_);
    return pool_ && pool_->holdsConv("conv:" + weightName);
}

// A two-dimensional Conv whose constant weight the pool holds, split into two bands of output rows.
std::optional<std::vector<Tensor>> OnnxGraphExecutor::tryPoolConv(GemmPool& pool, const NodeProto& node,
                                                                  const InputList& inputs, const AttrMap& attrs)
{
    if (node.input.size() < 2 || inputs.empty() || !inputs[0] || !pool.holdsConv("conv:" + node.input[1]))
        return std::nullopt;
    const Tensor& x = *inputs[0];
    const Tensor& w = initializers_.at(node.input[1]);
    if (x.rank() != 4 || w.shape[1] * attrs.intOr("group", 1) != x.shape[1])
        return std::nullopt;
    ConvRequest r{x, inputs.size() > 2 ? inputs[2] : std::nullopt, attrs.stringOr("auto_pad", "NOTSET"),
                  attrs.getInts("dilations"), attrs.intOr("group", 1), attrs.getInts("pads"), attrs.getInts("strides")};
    const IntVector out = convOutputSpatial({x.shape[2], x.shape[3]}, {w.shape[2], w.shape[3]}, r.strides, r.pads,
                                            r.dilations, r.autoPad);
    if (out[0] < GemmPool::kMinConvRows)
        return std::nullopt;
    return std::vector<Tensor>{pool.conv("conv:" + node.input[1], std::move(r), out[0], out[1]).get()};
}

bool OnnxGraphExecutor::hasPool() const
{
    std::lock_guard lock(poolMutex_);
    return pool_ != nullptr;
}

std::optional<std::vector<Tensor>> OnnxGraphExecutor::tryPoolOffload(GemmPool& pool, const NodeProto& node,
                                                                     const InputList& inputs, const AttrMap& attrs)
{
    if (node.opType == "Conv")
        return tryPoolConv(pool, node, inputs, attrs);
    const bool isMatMul = node.opType == "MatMul";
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
        Shape shape(a.shape.begin(), a.shape.end() - 1);
        shape.push_back(w->n);
        return std::vector<Tensor>{Tensor::fromFloat(pool.matmul(node.input[1], a.floatData, rows).get(), shape)};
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
