#pragma once

namespace corvask::HeapPolicy {

// Blocks this large or larger have mappings of their own, whose pages go back to the system when the
// block is freed; only the pages written are resident meanwhile.
inline constexpr int ownMappingBytes = 32 << 20;

// Keeps freed heap memory for the next allocation instead of handing it back to the system at
// once. The program parses large diffs and logs again on every refresh; faulting fresh pages in
// for each parse costs more than the parse itself. Call once at start-up, before other threads.
void keepFreedMemory();

} // namespace corvask::HeapPolicy
