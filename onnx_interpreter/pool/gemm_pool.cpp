#include "onnx_interpreter/pool/gemm_pool.h"

#include <cstring>

#include "onnx_interpreter/kernels/matmul_kernel.h"

namespace onnxi {

struct GemmPool::Message {
    enum Kind { load, product, convLoad, convBand, stop } kind = stop;
    std::string name;
    std::vector<float> slice;  // load: the worker's own copy of its columns
    int64_t k = 0, n = 0, m = 0;
    FloatBuffer a;  // product: shared read-only with the caller
    Tensor convWeight;  // convLoad: the worker's own copy
    ConvRequest conv;   // convBand: input shared read-only with the caller
    int64_t bandStart = 0, bandEnd = 0;
    std::promise<std::vector<float>> reply;
    std::promise<Tensor> convReply;  // convBand: the band's output, kept in tensor storage that is reused
};

// One worker thread with its own slices, handling messages one at a time in arrival order.
class GemmPool::Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() { stop(); }

    std::future<std::vector<float>> send(Message msg)
    {
        auto f = msg.reply.get_future();
        enqueue(std::move(msg));
        return f;
    }

    std::future<Tensor> sendConv(Message msg)
    {
        auto f = msg.convReply.get_future();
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
        if (m.kind == Message::convBand)
            m.convReply.set_exception(error);
        else
            m.reply.set_exception(error);
    }

    void loop()
    {
        for (;;) {
            Message msg;
            {
                std::unique_lock lock(mutex_);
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
            }
            try {
                if (msg.kind == Message::load) {
                    slices_[msg.name] = Slice{std::move(msg.slice), msg.k, msg.n};
                    msg.reply.set_value({});
                } else if (msg.kind == Message::convLoad) {
                    convs_[msg.name] = ConvSlot{std::move(msg.convWeight), {}};
                    msg.reply.set_value({});
                } else if (msg.kind == Message::convBand) {
                    ConvSlot& slot = convs_.at(msg.name);
                    const ConvRequest& r = msg.conv;
                    ConvScratch scratch;
                    scratch.workspace = &slot.workspace;
                    scratch.bandStart = msg.bandStart;
                    scratch.bandEnd = msg.bandEnd;
                    msg.convReply.set_value(opConv(r.x, slot.weight, r.bias, r.autoPad, r.dilations, r.group, r.pads,
                                                   r.strides, scratch));
                } else {
                    const Slice& s = slices_.at(msg.name);
                    std::vector<float> out(static_cast<size_t>(msg.m * s.n));
                    if (s.n > 0)
                        matmulKernel(msg.a.data(), 0, s.values.data(), 0, out.data(), 0, msg.m, s.k, s.n);
                    msg.reply.set_value(std::move(out));
                }
            } catch (...) {
                if (msg.kind == Message::convBand)
                    msg.convReply.set_exception(std::current_exception());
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
    struct ConvSlot {
        Tensor weight;
        std::vector<float> workspace;  // the column buffer, grown to the largest band seen
    };
    std::map<std::string, ConvSlot> convs_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
    bool stopped_ = false;
    std::thread thread_;
};

std::shared_ptr<GemmPool> GemmPool::spawn(const std::vector<std::pair<std::string, WeightRecord>>& weights,
                                          const std::vector<std::pair<std::string, Tensor>>& convWeights)
{
    std::shared_ptr<GemmPool> pool(new GemmPool());
    for (int i = 0; i < kWorkers; ++i)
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
    for (const auto& [key, w] : convWeights) {
        for (auto& worker : pool->workers_) {
            Message msg;
            msg.kind = Message::convLoad;
            msg.name = key;
            msg.convWeight = Tensor::fromFloat(FloatBuffer(std::vector<float>(w.floatData.begin(), w.floatData.end())),
                                               w.shape);
            worker->send(std::move(msg)).get();
        }
        pool->convWeights_[key] = w.shape;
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

std::future<Tensor> GemmPool::conv(const std::string& key, ConvRequest request, int64_t outH, int64_t outW)
{
    auto it = convWeights_.find(key);
    if (it == convWeights_.end())
        throw StateError("Matrix pool holds no convolution weight \"" + key + "\"");
    const int64_t split = outH - outH / 2;
    const int64_t bands[3] = {0, split, outH};
    std::vector<std::future<Tensor>> parts;
    for (int i = 0; i < kWorkers; ++i) {
        Message msg;
        msg.kind = Message::convBand;
        msg.name = key;
        msg.conv = request;
        msg.bandStart = bands[i];
        msg.bandEnd = bands[i + 1];
        parts.push_back(workers_[static_cast<size_t>(i)]->sendConv(std::move(msg)));
    }
    const int64_t n = request.x.shape[0], o = it->second[0];
    return std::async(std::launch::deferred, [=, parts = std::move(parts)]() mutable {
        std::vector<Tensor> blocks;
        for (auto& part : parts)
            blocks.push_back(part.get());
        FloatBuffer result = FloatBuffer::uninitialized(n * o * outH * outW);
        float* dst = result.data();
        // Each band holds [N, O, rows, outW]; the output interleaves them plane by plane.
        for (int64_t plane = 0; plane < n * o; ++plane)
            for (int i = 0; i < kWorkers; ++i) {
                const int64_t count = (bands[i + 1] - bands[i]) * outW;
                std::memcpy(dst, blocks[static_cast<size_t>(i)].floatData.data() + plane * count,
                            static_cast<size_t>(count) * sizeof(float));
                dst += count;
            }
        return Tensor::fromFloat(result, {n, o, outH, outW});
    });
}

void GemmPool::dispose()
{
    for (auto& w : workers_)
        w->stop();
}

}  // namespace onnxi
