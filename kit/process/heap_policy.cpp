#include "kit/process/heap_policy.h"

#include <malloc.h>

namespace corvask::HeapPolicy {

void keepFreedMemory() {
    // Up to 128 MiB of free memory stays at the top of the heap, and blocks up to 32 MiB come from
    // the heap too, where freed ones are used again. Larger blocks keep their own mappings, so a
    // growing output buffer is still moved by remapping, not by copying.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
}

} // namespace corvask::HeapPolicy
