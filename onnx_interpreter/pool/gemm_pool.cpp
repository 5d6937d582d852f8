#include "onnx_interpreter/pool/gemm_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "onnx_interpreter/kernels/matmul_kernel.h"

namespace onnxi {

struct GemmPool::Message {
    enum Kind { load, product, task, stop } kind = stop;
    std::string name;
    std::vector<float> slice;  // load: the worker's own copy of its columns
    int64_t k = 0, n = 0, m = 0;
    FloatBuffer a;  // product: shared read-only with the caller
    std::promise<std::vector<float>> reply;
    std::function<void()> work;      // task: a part of a kernel's loop, writing memory no other part touches
    std::promise<void> done;
};

// One worker thread with its own slices, handling messages one at a time in arrival order.
class GemmPool::Worker {
public:
    static constexpr auto kSpin = std::chrono::microseconds(100);

    Worker() : thread_([this] { loop(); }) {}
    ~Worker() { stop(); }

    std::future<std::vector<float>> send(Message msg)
    {
        auto f = msg.reply.get_future();
        enqueue(std::move(msg));
        return f;
    }

    std::future<void> sendTask(Message msg)
    {
        auto f = msg.done.get_future();
        enqueue(std::move(msg));
        return f;
    }

    void enqueue(Message msg)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                fail(msg);
                return;
            }
            queue_.push_back(std::move(msg));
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
    static void fail(Message& m)
    {
        const auto error = std::make_exception_ptr(StateError("Matrix pool is disposed"));
        if (m.kind == Message::task)
            m.done.set_exception(error);
        else
            m.reply.set_exception(error);
    }

    void loop()
    {
        for (;;) {
            Message msg;
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty()) {
                    // A run hands over loop shares one after the other: look for the next one for a moment
                    // before sleeping, since waking a sleeping thread costs more than most shares.
                    // The wait yields now and then, so that on a busy machine it does not hold a core that the
                    // run's own thread could use.
                    lock.unlock();
                    const auto until = std::chrono::steady_clock::now() + kSpin;
                    for (int spin = 1; queued_.load(std::memory_order_acquire) == 0; ++spin) {
                        __builtin_ia32_pause();
                        if (spin % 64 == 0) {
                            if (std::chrono::steady_clock::now() >= until)
                                break;
                            std::this_thread::yield();
                        }
                    }
                    lock.lock();
                }
                cv_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
                if (stopped_) {
                    // Outstanding products fail instead of leaving their callers waiting.
                    for (Message& m : queue_)
                        fail(m);
                    queue_.clear();
                    return;
                }
                msg = std::move(queue_.front());
                queue_.pop_front();
                queued_.fetch_sub(1, std::memory_order_relaxed);
            }
            try {
                if (msg.kind == Message::task) {
                    msg.work();
                    msg.done.set_value();
                } else if (msg.kind == Message::load) {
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
                if (msg.kind == Message::task)
                    msg.done.set_exception(std::current_exception());
                else
                    msg.reply.set_exception(std::current_exception());
            }
        }
    }

    struct Slice {
        std::vector<float> values;
        int64_t k = 0, n = 0;
    };
    std::map<std::string, Slice> slices_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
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
        pool->workers_.push_back(std::make_unique<Worker>());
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

std::future<void> GemmPool::runTask(int helper, std::function<void()> task)
{
    if (helper < 0 || helper >= loopHelpers_)
        throw StateError("Matrix pool has no loop helper " + std::to_string(helper));
    Message msg;
    msg.kind = Message::task;
    msg.work = std::move(task);
    return workers_[static_cast<size_t>(helper)]->sendTask(std::move(msg));
}

void GemmPool::dispose()
{
    for (auto& w : workers_)
        w->stop();
}

}  // namespace onnxi
