#include "app/core/capture/freed_memory.h"

#include <malloc.h>

namespace app {

void releaseFreedMemory() { ::malloc_trim(0); }

}  // namespace app
