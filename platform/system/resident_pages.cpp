#include "platform/system/resident_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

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

bool makePagesResidentInParts(void* data, std::size_t size, bool hugePages, int parts) {
  // Parts of whole huge pages, so no huge page is split between two threads.
  constexpr std::size_t kGrain = std::size_t(2) << 20;
  const std::size_t wanted = std::max<std::size_t>(1, std::size_t(std::max(parts, 1)));
  const std::size_t part = (size / wanted + kGrain - 1) / kGrain * kGrain;
  if (wanted == 1 || part >= size) return makePagesResident(data, size, hugePages);
  std::atomic<bool> all{true};
  std::vector<std::thread> helpers;
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t offset = part; offset < size; offset += part) {
    const std::size_t length = std::min(part, size - offset);
    helpers.emplace_back([&all, bytes, offset, length, hugePages] {
      if (!makePagesResident(bytes + offset, length, hugePages)) all = false;
    });
  }
  const bool first = makePagesResident(bytes, part, hugePages);
  for (std::thread& helper : helpers) helper.join();
  return first && all;
}

}  // namespace platform::system
