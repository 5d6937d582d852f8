#include "onnx_interpreter/tensor/block_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace onnxi {

namespace {

constexpr size_t kPage = 4096;

thread_local BlockCache* activeCache = nullptr;

void* systemBlock(size_t capacity)
{
    void* block = std::aligned_alloc(kPage, capacity);
    if (!block)
        throw std::bad_alloc();
    return block;
}

size_t pageRounded(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

BlockCache::~BlockCache() { trim(); }

std::shared_ptr<void> BlockCache::acquire(size_t bytes, bool zeroed)
{
    void* block = nullptr;
    size_t capacity = 0;
    {
        std::lock_guard lock(mutex_);
        // A held block at most a quarter larger than asked for.
        auto it = free_.lower_bound(bytes);
        if (it != free_.end() && it->first <= bytes + bytes / 4) {
            capacity = it->first;
            block = it->second;
            free_.erase(it);
            held_ -= capacity;
        }
    }
    if (!block) {
        capacity = pageRounded(bytes);
        block = systemBlock(capacity);
    }
    if (zeroed)
        std::memset(block, 0, bytes);
    return std::shared_ptr<void>(block, [self = shared_from_this(), capacity](void* p) { self->release(p, capacity); });
}

void BlockCache::release(void* block, size_t capacity)
{
    {
        std::lock_guard lock(mutex_);
        if (!closed_ && held_ + capacity <= kBlockCacheLimit) {
            free_.emplace(capacity, block);
            held_ += capacity;
            return;
        }
    }
    std::free(block);
}

size_t BlockCache::heldBytes() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

void BlockCache::trim()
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

void BlockCache::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    trim();
}

BlockCacheScope::BlockCacheScope(BlockCache* cache) : previous_(activeCache) { activeCache = cache; }

BlockCacheScope::~BlockCacheScope() { activeCache = previous_; }

BlockCache* activeBlockCache() { return activeCache; }

std::shared_ptr<void> acquireBlock(size_t bytes, bool zeroed)
{
    if (activeCache)
        return activeCache->acquire(bytes, zeroed);
    void* block = systemBlock(pageRounded(bytes));
    if (zeroed)
        std::memset(block, 0, bytes);
    return std::shared_ptr<void>(block, std::free);
}

}  // namespace onnxi
