#include "onnx_interpreter/pool/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "onnx_interpreter/pool/gemm_pool.h"

using namespace onnxi;

namespace {

// Marks every index it is given and records which threads took part.
struct Coverage {
    std::vector<std::atomic<int>> hits;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    explicit Coverage(int64_t n) : hits(static_cast<size_t>(n)) {}
    void operator()(int64_t from, int64_t to)
    {
        for (int64_t i = from; i < to; ++i)
            ++hits[static_cast<size_t>(i)];
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
    bool eachOnce() const
    {
        for (const auto& h : hits)
            if (h != 1)
                return false;
        return true;
    }
};

}  // namespace

TEST(ParallelFor, WithoutAPoolTheWholeRangeRunsHereInOneCall)
{
    int calls = 0;
    parallelFor(1000, 1, [&](int64_t from, int64_t to) {
        ++calls;
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 1000);
    });
    EXPECT_EQ(calls, 1);
    parallelFor(0, 1, [&](int64_t, int64_t) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(ParallelFor, WithAPoolEveryIndexRunsOnceAndShortRangesStayHere)
{
    auto pool = GemmPool::spawn({});
    const ParallelScope scope(pool.get());
    for (int64_t n : {int64_t{2}, int64_t{17}, int64_t{100000}}) {
        Coverage c(n);
        parallelFor(n, 1, [&](int64_t from, int64_t to) {
            c(from, to);
            // Loops inside a part stay on the thread that runs the part.
            const std::thread::id outer = std::this_thread::get_id();
            parallelFor(64, 1, [&](int64_t, int64_t) { EXPECT_EQ(std::this_thread::get_id(), outer); });
        });
        EXPECT_TRUE(c.eachOnce()) << n;
    }
    Coverage small(10);
    parallelFor(10, 6, [&](int64_t from, int64_t to) { small(from, to); });
    EXPECT_TRUE(small.eachOnce());
    EXPECT_EQ(small.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A wider pool spreads a loop over that many threads, each with its own participant index, and one thread
// keeps every loop on the caller.
TEST(ParallelFor, APoolOfNThreadsUsesUpToNThreadsWithDistinctIndices)
{
    for (int threads : {1, 2, 4}) {
        auto pool = GemmPool::spawn({}, threads);
        const ParallelScope scope(pool.get());
        EXPECT_EQ(parallelWidth(), threads);
        std::mutex mutex;
        std::set<std::pair<std::thread::id, int>> seen;
        Coverage c(64);
        parallelFor(64, 1, [&](int64_t from, int64_t to) {
            c(from, to);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // long enough for every helper to join
            std::lock_guard lock(mutex);
            seen.insert({std::this_thread::get_id(), parallelParticipant()});
        });
        EXPECT_TRUE(c.eachOnce()) << threads;
        std::set<std::thread::id> ids;
        std::set<int> indices;
        for (const auto& [id, index] : seen) {
            ids.insert(id);
            indices.insert(index);
            EXPECT_TRUE(index >= 0 && index < threads) << index;
        }
        EXPECT_EQ(ids.size(), seen.size()) << "one index per thread";
        EXPECT_EQ(indices.size(), seen.size());
        EXPECT_LE(static_cast<int>(ids.size()), threads);
        EXPECT_GE(static_cast<int>(ids.size()), std::min(threads, 2)) << "helpers took no share";
        EXPECT_EQ(parallelParticipant(), 0);
    }
    EXPECT_THROW(GemmPool::spawn({}, 0), ArgumentError);
}

TEST(ParallelFor, AFailingPartIsRethrownAfterEveryPartHasStopped)
{
    auto pool = GemmPool::spawn({});
    const ParallelScope scope(pool.get());
    std::atomic<int> running{0};
    EXPECT_THROW(parallelFor(1600, 1,
                             [&](int64_t from, int64_t) {
                                 ++running;
                                 std::this_thread::sleep_for(std::chrono::microseconds(200));
                                 --running;
                                 if (from >= 800)
                                     throw std::runtime_error("part failed");
                             }),
                 std::runtime_error);
    EXPECT_EQ(running, 0);
}

TEST(ParallelFor, ADisposedPoolLeavesAllWorkToTheCaller)
{
    auto pool = GemmPool::spawn({});
    pool->dispose();
    const ParallelScope scope(pool.get());
    Coverage c(5000);
    parallelFor(5000, 1, [&](int64_t from, int64_t to) { c(from, to); });
    EXPECT_TRUE(c.eachOnce());
    EXPECT_EQ(c.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}
