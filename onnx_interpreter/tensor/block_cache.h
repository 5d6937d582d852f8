#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace onnxi {

// Zeroed storage for tensor buffers. Large blocks are kept after release and handed out again: a model run
// makes and drops many tensors of the same few sizes, and fresh pages from the system cost a fault each.
std::shared_ptr<void> acquireZeroedBlock(size_t bytes);
// The same without clearing, for buffers the caller overwrites whole.
std::shared_ptr<void> acquireBlock(size_t bytes);
// Bytes currently held for reuse (bounded by kBlockCacheLimit).
size_t cachedBlockBytes();
// Returns every cached block to the system.
void trimBlockCache();

inline constexpr size_t kMinCachedBlock = size_t{1} << 18;
inline constexpr size_t kBlockCacheLimit = size_t{384} << 20;

template <class T>
std::shared_ptr<T[]> zeroedArray(int64_t n)
{
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    if (bytes < kMinCachedBlock)
        return std::shared_ptr<T[]>(new T[static_cast<size_t>(n)]());
    std::shared_ptr<void> block = acquireZeroedBlock(bytes);
    T* data = static_cast<T*>(block.get());
    return std::shared_ptr<T[]>(std::move(block), data);
}

template <class T>
std::shared_ptr<T[]> uninitializedArray(int64_t n)
{
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    if (bytes < kMinCachedBlock)
        return std::shared_ptr<T[]>(new T[static_cast<size_t>(n)]);
    std::shared_ptr<void> block = acquireBlock(bytes);
    T* data = static_cast<T*>(block.get());
    return std::shared_ptr<T[]>(std::move(block), data);
}

}  // namespace onnxi
