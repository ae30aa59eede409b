// Hints about how the process uses a block of its memory.
#ifndef ORV_PLATFORM_MEMORY_H
#define ORV_PLATFORM_MEMORY_H

#include <cstddef>

#include "platform/types.h"

namespace plat {

// Asks the system to back the whole 2 MB pages inside a block with huge
// pages, for a large block that is written once from end to end: one page
// fault a huge page instead of one a 4 KB page. Only a hint; a system
// without huge pages ignores it, and so does a block too small to hold one.
PLATFORM_API void AdviseHugePages(void* pBlock, size_t cbBlock);

}  // namespace plat

#endif
