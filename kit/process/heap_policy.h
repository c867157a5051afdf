#pragma once

namespace corvask::HeapPolicy {

// Keeps freed heap memory for the next allocation instead of handing it back to the system at
// once. The program parses large diffs and logs again on every refresh; faulting fresh pages in
// for each parse costs more than the parse itself. Call once at start-up, before other threads.
void keepFreedMemory();

} // namespace corvask::HeapPolicy
