#pragma once

#include <cstdint>
#include <functional>

namespace onnxi {

class GemmPool;

// While alive, parallelFor on this thread hands part of its range to a worker of the given pool (none: all
// work stays on the calling thread). The executor opens one per run of a model that has a pool.
class ParallelScope {
public:
    explicit ParallelScope(GemmPool* pool);
    ~ParallelScope();
    ParallelScope(const ParallelScope&) = delete;
    ParallelScope& operator=(const ParallelScope&) = delete;

private:
    GemmPool* previous_;
};

// Calls fn(begin, end) over [0, count). With an active pool and at least twice `grain` items, the range is cut
// into up to 16 chunks that the calling thread and one pool worker take as each comes free (a late worker takes
// fewer); otherwise fn(0, count) runs here. Chunks must write disjoint memory. Returns when every chunk is
// done; the first failure is rethrown and no chunk starts after it.
void parallelFor(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& fn);

}  // namespace onnxi
