#include "platform/memory/HeapTrim.h"

#include <malloc.h>

#include <mutex>

namespace memory {

void keepLargeBlocksMapped()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting the threshold also stops the C library from raising it each time a large block is
        // freed, after which instruments' samples (up to megabytes each, 140 MB for a song that plays
        // every instrument) came from the heap and left it fragmented: resident memory then crept up by
        // about a megabyte with every such song (measured over repeated sessions), where mapped blocks
        // go back to the system whole when they are freed.
        (void)mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    });
}

void returnFreedMemory()
{
    // The C library keeps freed blocks for reuse; an instrument's samples are megabytes, which the system
    // may as well have back.
    (void)malloc_trim(0);
}

} // namespace memory
