#pragma once

#include <cstdint>
#include <functional>

namespace onnxi {

class GemmPool;

// While alive, parallelFor on this thread hands part of its range to a worker of the given pool (none: all
// work stays on the calling thread), and the pool's idle helpers stay ready for the next loop. The executor
// opens one per run of a model that has a pool.
class ParallelScope {
public:
    explicit ParallelScope(GemmPool* pool);
    ~ParallelScope();
    ParallelScope(const ParallelScope&) = delete;
    ParallelScope& operator=(const ParallelScope&) = delete;

private:
    GemmPool* pool_;
    GemmPool* previous_;
};

// Threads a parallelFor on this thread may use (1 without a pool), and the index of the calling thread among
// them inside a chunk (0 for the thread that called parallelFor): a kernel keeps per-thread scratch by it.
int parallelWidth();
int parallelParticipant();

// Calls fn(begin, end) over [0, count). With an active pool that has loop helpers and at least twice `grain`
// items, the range is cut into up to 8 chunks per thread that the calling thread and the helpers take as each
// comes free (a late helper takes fewer); otherwise fn(0, count) runs here. Chunks must write disjoint memory.
// Returns when every chunk is done; the first failure is rethrown and no chunk starts after it.
void parallelFor(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& fn);

}  // namespace onnxi
