#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

struct PartitionedWeight {
    int64_t k = 0;
    int64_t n = 0;
    int64_t counts[2] = {0, 0};
    int64_t colStart(int i) const { return i == 0 ? 0 : counts[0]; }
};

struct WeightRecord {
    FloatBuffer data;
    int64_t k = 0;
    int64_t n = 0;
};

// The arguments of one two-dimensional convolution the pool computes in two bands of output rows.
struct ConvRequest {
    Tensor x;
    std::optional<Tensor> bias;
    std::string autoPad = "NOTSET";
    OptionalInts dilations;
    int64_t group = 1;
    OptionalInts pads;
    OptionalInts strides;
};

// Two background workers, each holding one column block of every large constant matrix weight and its own copy
// of every constant convolution weight.
class GemmPool {
public:
    static constexpr int kWorkers = 2;
    static constexpr int64_t kMinWeightElements = 65536;
    static constexpr int64_t kMinRows = 4;

    static constexpr int64_t kMinConvRows = 8;

    static std::shared_ptr<GemmPool> spawn(const std::vector<std::pair<std::string, WeightRecord>>& weights,
                                           const std::vector<std::pair<std::string, Tensor>>& convWeights = {});
    ~GemmPool();

    const PartitionedWeight* weight(const std::string& key) const;
    // The m x n product of A (m x k) with the named weight; fails if the pool is disposed first.
    std::future<FloatBuffer> matmul(const std::string& key, FloatBuffer a, int64_t m);
    bool holdsConv(const std::string& key) const { return convWeights_.count(key) != 0; }
    // The convolution with the named weight, of output size outH x outW: the first half of the rows on one
    // worker, the rest on the other.
    std::future<Tensor> conv(const std::string& key, ConvRequest request, int64_t outH, int64_t outW);
    void dispose();

private:
    struct Message;
    class Worker;
    GemmPool() = default;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::map<std::string, PartitionedWeight> weights_;
    std::map<std::string, Shape> convWeights_;
};

}  // namespace onnxi
