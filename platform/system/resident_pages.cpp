#include "platform/system/resident_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform::system {

bool makePagesResident(void* data, std::size_t size, bool hugePages) {
  const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (std::uintptr_t(data) + size) & ~(page - 1);
  if (end <= begin) return false;
#ifdef MADV_HUGEPAGE
  if (hugePages) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  return ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

}  // namespace platform::system
