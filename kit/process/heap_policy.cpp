#include "kit/process/heap_policy.h"

#include <malloc.h>

namespace corvask::HeapPolicy {

void keepFreedMemory() {
    // Up to 128 MiB of free memory stays at the top of the heap; blocks below 32 MiB (the most
    // allowed) come from the heap too, so that large outputs reuse it as well.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace corvask::HeapPolicy
