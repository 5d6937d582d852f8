#include "worker/freed_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace worker {
namespace {

constexpr std::size_t kBlock = 64u << 20;  // larger than the C library ever serves from its heap by itself

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

long residentPages() {
  long size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return resident;
}

// Page faults of allocating, filling and freeing one block. The empty asm keeps the compiler
// from dropping the fill of a block it sees freed unread.
long faultsOfOneUse() {
  const long before = minorFaults();
  void* block = std::malloc(kBlock);
  std::memset(block, 1, kBlock);
  asm volatile("" : : "r"(block) : "memory");
  std::free(block);
  return minorFaults() - before;
}

// One test, as the policy is the whole process's: a block freed and taken again is filled without
// faulting its pages in anew; once handed back, its pages leave the process.
TEST(FreedMemory, IsReusedThenReturned) {
  const long pages = static_cast<long>(kBlock) / ::sysconf(_SC_PAGESIZE);
  EXPECT_GT(faultsOfOneUse(), pages / 2) << "the C library kept a freed block of this size by itself";
  KeepFreedMemoryForReuse();
  faultsOfOneUse();
  EXPECT_LT(faultsOfOneUse(), pages / 100);
  const long resident = residentPages();
  ReturnFreedMemory();
  EXPECT_LT(residentPages(), resident - pages / 2);
}

}  // namespace
}  // namespace worker
