#include "worker/freed_memory.h"

#include <malloc.h>

namespace worker {

namespace {

// Far above a recogniser batch's or a detector tile's tensors: none of a run's allocations is
// mapped and unmapped on its own.
constexpr int kHeapBlockLimit = 1 << 30;

}  // namespace

void KeepFreedMemoryForReuse() {
  // A fixed threshold also turns off the C library's own raising of it, which starts low.
  mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  mallopt(M_TRIM_THRESHOLD, kHeapBlockLimit);
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace worker
