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

// Background workers for a model's runs: the loop helpers (the first `threads` - 1 workers) each run a share of
// the kernels' loops (parallelFor), so that a run keeps `threads` cores busy, its own thread included. Given
// weights, the first two workers also each hold one column block of every one (matrix workers).
class GemmPool {
public:
    static constexpr int kWorkers = 2;  // the matrix workers
    static constexpr int kDefaultThreads = 2;
    static constexpr int64_t kMinWeightElements = 65536;
    static constexpr int64_t kMinRows = 4;

    // `threads` is at least 1; one thread leaves every loop to the caller.
    static std::shared_ptr<GemmPool> spawn(const std::vector<std::pair<std::string, WeightRecord>>& weights,
                                           int threads = kDefaultThreads);
    ~GemmPool();

    const PartitionedWeight* weight(const std::string& key) const;
    // The m x n product of A (m x k) with the named weight; fails if the pool is disposed first.
    std::future<FloatBuffer> matmul(const std::string& key, FloatBuffer a, int64_t m);
    int loopHelpers() const { return loopHelpers_; }
    // Runs one part of a kernel's loop on loop helper `helper` (see parallelFor); fails if the pool is disposed.
    std::future<void> runTask(int helper, std::function<void()> task);
    void dispose();

private:
    struct Message;
    class Worker;
    GemmPool() = default;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::map<std::string, PartitionedWeight> weights_;
    int loopHelpers_ = 0;
};

}  // namespace onnxi
