#include "onnx_interpreter/pool/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/tensor/block_cache.h"

namespace onnxi {

namespace {

thread_local GemmPool* activePool = nullptr;
thread_local int participant = 0;

// Chunks per thread taking part: enough that no thread is left waiting long for one that starts late, few enough
// that each chunk is worth its hand-over.
constexpr int64_t kChunksPerThread = 8;

// How long the calling thread watches for the helpers' last chunks before it sleeps.
constexpr auto kCallerWatch = std::chrono::milliseconds(1);

// The chunks of one loop, shared by the calling thread and the helpers. A helper may start after the caller has
// taken every chunk; it then finds none left and touches nothing else, so this state outlives the call.
struct Chunks final : SharedLoop {
    const std::function<void(int64_t, int64_t)>* fn = nullptr;
    BlockCache* cache = nullptr;  // the caller's: a claimed chunk runs while the caller waits, so it is alive
    int64_t count = 0, chunks = 0;
    // Claims and finishes on lines of their own: the caller watches `finished` while the helpers claim, and a
    // shared line would bounce between their cores on every claim.
    alignas(64) std::atomic<int64_t> next{0};
    alignas(64) std::atomic<int64_t> finished{0};
    alignas(64) std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;

    // Every chunk is claimed once and counted as finished once, run or (after a failure) skipped.
    void work(int index)
    {
        const BlockCacheScope scope(cache);
        const int outer = participant;
        participant = index;
        for (int64_t i = next.fetch_add(1); i < chunks; i = next.fetch_add(1)) {
            if (!failed)
                try {
                    (*fn)(count * i / chunks, count * (i + 1) / chunks);
                } catch (...) {
                    std::lock_guard lock(errorMutex);
                    if (!error)
                        error = std::current_exception();
                    failed = true;
                }
            if (finished.fetch_add(1) + 1 == chunks)
                finished.notify_all();
        }
        participant = outer;
    }

    void run(int index) noexcept override { work(index); }
};

}  // namespace

ParallelScope::ParallelScope(GemmPool* pool) : pool_(pool), previous_(activePool)
{
    activePool = pool;
    if (pool_)
        pool_->beginRun();
}

ParallelScope::~ParallelScope()
{
    if (pool_)
        pool_->endRun();
    activePool = previous_;
}

int parallelWidth() { return activePool ? activePool->loopHelpers() + 1 : 1; }

int parallelParticipant() { return participant; }

void parallelFor(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& fn)
{
    if (count <= 0)
        return;
    GemmPool* pool = activePool;
    grain = std::max<int64_t>(grain, 1);
    const int helpers = pool ? pool->loopHelpers() : 0;
    if (helpers == 0 || count < 2 * grain) {
        fn(0, count);
        return;
    }
    auto state = std::make_shared<Chunks>();
    state->fn = &fn;
    state->cache = activeBlockCache();
    state->count = count;
    state->chunks = std::min(kChunksPerThread * (helpers + 1), count / grain);
    pool->shareLoop(state, static_cast<int>(std::min<int64_t>(helpers, state->chunks - 1)));
    {
        // Loops inside a chunk stay on this thread: the helpers are busy with this loop's chunks.
        const ParallelScope inner(nullptr);
        state->work(0);
    }
    // Chunks claimed by a helper refer to fn and to the caller's buffers: wait until they are done. The last
    // ones are mostly a fraction of a millisecond from done, less than a sleeping thread takes to wake on a busy
    // machine, so the caller watches for them a while before it sleeps.
    const auto until = std::chrono::steady_clock::now() + kCallerWatch;
    for (int spin = 1; state->finished.load(std::memory_order_acquire) < state->chunks; ++spin) {
        __builtin_ia32_pause();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until)
            break;
    }
    for (int64_t seen = state->finished.load(); seen < state->chunks; seen = state->finished.load())
        state->finished.wait(seen);
    if (state->error)
        std::rethrow_exception(state->error);
}

}  // namespace onnxi
