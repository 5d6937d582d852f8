#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Two background workers, each holding one column block of every large constant matrix weight; the first also
// runs a share of the kernels' loops during a run (parallelFor).
class GemmPool {
public:
    static constexpr int kWorkers = 2;
    static constexpr int64_t kMinWeightElements = 65536;
    static constexpr int64_t kMinRows = 4;

    static std::shared_ptr<GemmPool> spawn(const std::vector<std::pair<std::string, WeightRecord>>& weights);
    ~GemmPool();

    const PartitionedWeight* weight(const std::string& key) const;
    // The m x n product of A (m x k) with the named weight; fails if the pool is disposed first.
    std::future<FloatBuffer> matmul(const std::string& key, FloatBuffer a, int64_t m);
    // Runs one part of a kernel's loop on the first worker (see parallelFor); fails if the pool is disposed.
    std::future<void> runTask(std::function<void()> task);
    void dispose();

private:
    struct Message;
    class Worker;
    GemmPool() = default;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::map<std::string, PartitionedWeight> weights_;
};

}  // namespace onnxi
