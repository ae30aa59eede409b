/*
 * Advises the kernel to use 2 MiB huge pages for the whole huge pages inside a block; for example,
 * 4 MiB at 0x100000 covers 0x200000 to 0x400000. A null block, or one holding no whole huge page,
 * is skipped.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}

void AdviseHugePages(void* pBlock, size_t cbBlock) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(pBlock);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + cbBlock) & ~(kHugePage - 1);
  if (pBlock == nullptr || last <= first) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace plat
