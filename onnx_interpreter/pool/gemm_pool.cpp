#include "onnx_interpreter/pool/gemm_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "onnx_interpreter/kernels/matmul_kernel.h"

namespace onnxi {

struct GemmPool::Message {
    enum Kind { load, product } kind = product;
    std::string name;
    std::vector<float> slice;  // load: the worker's own copy of its columns
    int64_t k = 0, n = 0, m = 0;
    FloatBuffer a;  // product: shared read-only with the caller
    std::promise<std::vector<float>> reply;
};

// One worker thread with its own slices, handling matrix messages one at a time in arrival order, and the
// shared loops handed to it (before any waiting message: a loop's caller takes part in it and waits for it).
class GemmPool::Worker {
public:
    // How long an idle worker watches for work before it sleeps, outside and inside a run of the model.
    static constexpr auto kSpin = std::chrono::microseconds(100);
    static constexpr auto kRunSpin = std::chrono::milliseconds(2);

    explicit Worker(const std::atomic<int>& runs) : runs_(runs), thread_([this] { loop(); }) {}
    ~Worker() { stop(); }

    std::future<std::vector<float>> send(Message msg)
    {
        auto f = msg.reply.get_future();
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                fail(msg);
                return f;
            }
            queue_.push_back(std::move(msg));
            queued_.fetch_add(1, std::memory_order_release);
        }
        cv_.notify_one();
        return f;
    }

    // A stopped worker drops the loop: its caller does the work.
    void share(std::shared_ptr<SharedLoop> loop, int participant)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            loops_.push_back({std::move(loop), participant});
            queued_.fetch_add(1, std::memory_order_release);
        }
        cv_.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            stopped_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    struct LoopShare {
        std::shared_ptr<SharedLoop> loop;
        int participant = 0;
    };

    static void fail(Message& m)
    {
        m.reply.set_exception(std::make_exception_ptr(StateError("Matrix pool is disposed")));
    }

    // Loops come one after the other: watch for the next one for a while before sleeping, since waking a
    // sleeping thread costs more than most shares, and longer while a run lasts. The wait yields now and then,
    // so that on a busy machine it does not hold a core that the run's own thread could use.
    void awaitWork() const
    {
        const auto start = std::chrono::steady_clock::now();
        for (int spin = 1; queued_.load(std::memory_order_acquire) == 0; ++spin) {
            __builtin_ia32_pause();
            if (spin % 64 == 0) {
                const auto limit = runs_.load(std::memory_order_relaxed) > 0
                                       ? std::chrono::steady_clock::duration(kRunSpin)
                                       : std::chrono::steady_clock::duration(kSpin);
                if (std::chrono::steady_clock::now() - start >= limit)
                    return;
                std::this_thread::yield();
            }
        }
    }

    void loop()
    {
        for (;;) {
            Message msg;
            LoopShare share;
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty() && loops_.empty()) {
                    lock.unlock();
                    awaitWork();
                    lock.lock();
                }
                cv_.wait(lock, [this] { return stopped_ || !queue_.empty() || !loops_.empty(); });
                if (stopped_) {
                    // Outstanding products fail instead of leaving their callers waiting; dropped loops are done
                    // by their callers.
                    for (Message& m : queue_)
                        fail(m);
                    queue_.clear();
                    loops_.clear();
                    return;
                }
                if (!loops_.empty()) {
                    share = std::move(loops_.front());
                    loops_.pop_front();
                } else {
                    msg = std::move(queue_.front());
                    queue_.pop_front();
                }
                queued_.fetch_sub(1, std::memory_order_relaxed);
            }
            if (share.loop) {
                share.loop->run(share.participant);
                continue;
            }
            try {
                if (msg.kind == Message::load) {
                    slices_[msg.name] = Slice{std::move(msg.slice), msg.k, msg.n};
                    msg.reply.set_value({});
                } else {
                    const Slice& s = slices_.at(msg.name);
                    std::vector<float> out(static_cast<size_t>(msg.m * s.n));
                    if (s.n > 0)
                        matmulKernel(msg.a.data(), 0, s.values.data(), 0, out.data(), 0, msg.m, s.k, s.n);
                    msg.reply.set_value(std::move(out));
                }
            } catch (...) {
                msg.reply.set_exception(std::current_exception());
            }
        }
    }

    struct Slice {
        std::vector<float> values;
        int64_t k = 0, n = 0;
    };
    const std::atomic<int>& runs_;
    std::map<std::string, Slice> slices_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
    std::deque<LoopShare> loops_;
    std::atomic<int64_t> queued_{0};
    bool stopped_ = false;
    std::thread thread_;
};

std::shared_ptr<GemmPool> GemmPool::spawn(const std::vector<std::pair<std::string, WeightRecord>>& weights,
                                          int threads)
{
    if (threads < 1)
        throw ArgumentError("Matrix pool: " + std::to_string(threads) + " threads, at least 1 needed");
    std::shared_ptr<GemmPool> pool(new GemmPool());
    pool->loopHelpers_ = threads - 1;
    for (int i = 0; i < std::max(weights.empty() ? 0 : kWorkers, pool->loopHelpers_); ++i)
        pool->workers_.push_back(std::make_unique<Worker>(pool->runs_));
    for (const auto& [key, w] : weights) {
        PartitionedWeight p;
        p.k = w.k;
        p.n = w.n;
        p.counts[0] = w.n / 2 + w.n % 2;
        p.counts[1] = w.n / 2;
        for (int i = 0; i < kWorkers; ++i) {
            Message msg;
            msg.kind = Message::load;
            msg.name = key;
            msg.k = w.k;
            msg.n = p.counts[i];
            msg.slice.resize(static_cast<size_t>(w.k * p.counts[i]));
            for (int64_t t = 0; t < w.k; ++t)
                std::memcpy(msg.slice.data() + t * p.counts[i], w.data.data() + t * w.n + p.colStart(i),
                            static_cast<size_t>(p.counts[i]) * sizeof(float));
            pool->workers_[static_cast<size_t>(i)]->send(std::move(msg)).get();
        }
        pool->weights_[key] = p;
    }
    return pool;
}

GemmPool::~GemmPool() { dispose(); }

const PartitionedWeight* GemmPool::weight(const std::string& key) const
{
    auto it = weights_.find(key);
    return it == weights_.end() ? nullptr : &it->second;
}

std::future<FloatBuffer> GemmPool::matmul(const std::string& key, FloatBuffer a, int64_t m)
{
    const PartitionedWeight* w = weight(key);
    if (!w)
        throw StateError("Matrix pool holds no weight \"" + key + "\"");
    std::vector<std::future<std::vector<float>>> halves;
    for (int i = 0; i < kWorkers; ++i) {
        Message msg;
        msg.kind = Message::product;
        msg.name = key;
        msg.a = a;
        msg.m = m;
        halves.push_back(workers_[static_cast<size_t>(i)]->send(std::move(msg)));
    }
    const PartitionedWeight p = *w;
    return std::async(std::launch::deferred, [p, m, halves = std::move(halves)]() mutable {
        FloatBuffer result(m * p.n);
        for (int i = 0; i < kWorkers; ++i) {
            const std::vector<float> block = halves[static_cast<size_t>(i)].get();
            for (int64_t r = 0; r < m; ++r)
                std::memcpy(result.data() + r * p.n + p.colStart(i), block.data() + r * p.counts[i],
                            static_cast<size_t>(p.counts[i]) * sizeof(float));
        }
        return result;
    });
}

void GemmPool::shareLoop(const std::shared_ptr<SharedLoop>& loop, int helpers)
{
    if (helpers < 0 || helpers > loopHelpers_)
        throw StateError("Matrix pool has " + std::to_string(loopHelpers_) + " loop helpers, "
                         + std::to_string(helpers) + " asked for");
    for (int h = 0; h < helpers; ++h)
        workers_[static_cast<size_t>(h)]->share(loop, h + 1);
}

void GemmPool::beginRun() { runs_.fetch_add(1, std::memory_order_relaxed); }

void GemmPool::endRun() { runs_.fetch_sub(1, std::memory_order_relaxed); }

void GemmPool::dispose()
{
    for (auto& w : workers_)
        w->stop();
}

}  // namespace onnxi
