#include "platform/memory/HeapTrim.h"

#include <malloc.h>

namespace memory {

// The Windows heap maps large blocks on its own and frees them whole.
void keepLargeBlocksMapped() {}

void returnFreedMemory()
{
    (void)_heapmin();
}

} // namespace memory
