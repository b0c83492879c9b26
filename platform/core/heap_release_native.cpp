#include "platform/core/heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    // Fixed, so the allocator does not raise it after the first large block is freed.
    static const bool largeBlocksOwnMemory = mallopt(M_MMAP_THRESHOLD, 4 << 20) != 0;
    (void)largeBlocksOwnMemory;
    malloc_trim(0);
#endif
}

}  // namespace engine
