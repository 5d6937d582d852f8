#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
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

// A loop shared with a pool's loop helpers (see parallelFor): each helper given it calls run once with its
// participant index; the loop decides what is left to do by then, and keeps its failures for its caller.
class SharedLoop {
public:
    virtual ~SharedLoop() = default;
    virtual void run(int participant) noexcept = 0;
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
    // Hands `loop` to the first `helpers` loop helpers; helper h calls loop->run(h + 1). A disposed pool hands it
    // to none, so the caller must be able to do all of it alone.
    void shareLoop(const std::shared_ptr<SharedLoop>& loop, int helpers);
    // Between these (counted: runs may overlap), idle helpers watch for the next loop longer before they sleep:
    // the loops of a run come a fraction of a millisecond apart, less than waking a sleeping thread takes.
    void beginRun();
    void endRun();
    void dispose();

private:
    struct Message;
    class Worker;
    GemmPool() = default;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::map<std::string, PartitionedWeight> weights_;
    int loopHelpers_ = 0;
    std::atomic<int> runs_{0};
};

}  // namespace onnxi
