#pragma once

// What the worker's heap does with freed memory. Sessions run without ONNX Runtime's arena, so
// every run allocates and frees its tensors afresh: a C library that handed large blocks back to
// the system would have every run fault in tens of megabytes of new zeroed pages (a tenth of a
// recogniser run's time). Freed memory is kept while requests follow each other and handed back
// once the worker has gone idle.
namespace worker {

// Large blocks come from the heap and freed memory stays in it. Call before any thread starts.
void KeepFreedMemoryForReuse();

// Gives the system back the pages of every free block.
void ReturnFreedMemory();

}  // namespace worker
