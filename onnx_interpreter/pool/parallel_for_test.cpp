#include "onnx_interpreter/pool/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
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
