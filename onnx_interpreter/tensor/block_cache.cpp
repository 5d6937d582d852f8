#include "onnx_interpreter/tensor/block_cache.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace onnxi {

namespace {

constexpr size_t kPage = 4096;

class BlockCache {
public:
    std::shared_ptr<void> acquire(size_t bytes, bool zeroed)
    {
        void* block = nullptr;
        size_t capacity = 0;
        {
            std::lock_guard lock(mutex_);
            // A cached block at most a quarter larger than asked for.
            auto it = free_.lower_bound(bytes);
            if (it != free_.end() && it->first <= bytes + bytes / 4) {
                capacity = it->first;
                block = it->second;
                free_.erase(it);
                held_ -= capacity;
            }
        }
        if (!block) {
            capacity = (bytes + kPage - 1) / kPage * kPage;
            block = std::aligned_alloc(kPage, capacity);
            if (!block)
                throw std::bad_alloc();
        }
        if (zeroed)
            std::memset(block, 0, bytes);
        return std::shared_ptr<void>(block, [this, capacity](void* p) { release(p, capacity); });
    }

    void release(void* block, size_t capacity)
    {
        {
            std::lock_guard lock(mutex_);
            if (held_ + capacity <= kBlockCacheLimit) {
                free_.emplace(capacity, block);
                held_ += capacity;
                return;
            }
        }
        std::free(block);
    }

    size_t held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }

    void trim()
    {
        std::multimap<size_t, void*> blocks;
        {
            std::lock_guard lock(mutex_);
            blocks.swap(free_);
            held_ = 0;
        }
        for (auto& [size, p] : blocks)
            std::free(p);
    }

private:
    std::mutex mutex_;
    std::multimap<size_t, void*> free_;
    size_t held_ = 0;
};

// Never destroyed: tensors may be released during static destruction.
BlockCache& cache()
{
    static BlockCache* instance = new BlockCache();
    return *instance;
}

}  // namespace

std::shared_ptr<void> acquireZeroedBlock(size_t bytes) { return cache().acquire(bytes, true); }

std::shared_ptr<void> acquireBlock(size_t bytes) { return cache().acquire(bytes, false); }

size_t cachedBlockBytes() { return cache().held(); }

void trimBlockCache() { cache().trim(); }

}  // namespace onnxi
