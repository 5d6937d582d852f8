#pragma once

namespace app {

// Hands memory the allocator keeps after large frees (desktop-sized buffers) back to the system.
void releaseFreedMemory();

}  // namespace app
