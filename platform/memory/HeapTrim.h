#pragma once
// How the C library's heap holds large blocks and gives freed memory back to the system; any thread.
//
// The synthesizers' samples are megabytes per instrument, allocated when an instrument is chosen and freed
// when it is left: these keep that memory from staying with the process after it is freed.

namespace memory {

// Before the first large blocks are allocated: each is mapped on its own, so that it goes back to the
// system whole when it is freed. Once per process.
void keepLargeBlocksMapped();

// After large blocks were freed: gives the heap's free memory back to the system.
void returnFreedMemory();

} // namespace memory
