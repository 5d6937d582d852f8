#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace onnxi {

inline constexpr size_t kMinCachedBlock = size_t{1} << 18;
inline constexpr size_t kBlockCacheLimit = size_t{384} << 20;

// Zeroed or uncleared storage for one model's large tensor buffers. Released blocks are kept and handed out
// again: a run makes and drops many tensors of the same few sizes, and fresh pages from the system cost a
// fault each. Each model owns its cache, so what one holds is freed with it and never shared between engines.
class BlockCache : public std::enable_shared_from_this<BlockCache> {
public:
    BlockCache() = default;
    ~BlockCache();
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // A block of at least `bytes`; a block still in use keeps the cache alive.
    std::shared_ptr<void> acquire(size_t bytes, bool zeroed);
    // Bytes of released blocks held for reuse (at most kBlockCacheLimit).
    size_t heldBytes() const;
    // Returns every held block to the system.
    void trim();
    // Trims, and from now on returns every released block to the system: the owner is gone.
    void close();

private:
    void release(void* block, size_t capacity);

    mutable std::mutex mutex_;
    std::multimap<size_t, void*> free_;
    size_t held_ = 0;
    bool closed_ = false;
};

// While alive, large buffers made on this thread come from `cache` (none: straight from the system). A model
// opens one for each run; parallelFor carries it over to the workers that take a share of a loop.
class BlockCacheScope {
public:
    explicit BlockCacheScope(BlockCache* cache);
    ~BlockCacheScope();
    BlockCacheScope(const BlockCacheScope&) = delete;
    BlockCacheScope& operator=(const BlockCacheScope&) = delete;

private:
    BlockCache* previous_;
};

BlockCache* activeBlockCache();

// A large block from the active cache, or from the system when there is none.
std::shared_ptr<void> acquireBlock(size_t bytes, bool zeroed);

template <class T>
std::shared_ptr<T[]> zeroedArray(int64_t n)
{
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    if (bytes < kMinCachedBlock)
        return std::shared_ptr<T[]>(new T[static_cast<size_t>(n)]());
    std::shared_ptr<void> block = acquireBlock(bytes, true);
    T* data = static_cast<T*>(block.get());
    return std::shared_ptr<T[]>(std::move(block), data);
}

template <class T>
std::shared_ptr<T[]> uninitializedArray(int64_t n)
{
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    if (bytes < kMinCachedBlock)
        return std::shared_ptr<T[]>(new T[static_cast<size_t>(n)]);
    std::shared_ptr<void> block = acquireBlock(bytes, false);
    T* data = static_cast<T*>(block.get());
    return std::shared_ptr<T[]>(std::move(block), data);
}

}  // namespace onnxi
