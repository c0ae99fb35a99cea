// Hands arbitrary bytes to the picture box's own entry: the format recognised from the content, then
// the decoder it selects, with the box's size steering the JPEG scale as in the window.

#include "platform/picture/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The score's picture box is 504 × 512.
    static_cast<void>(picture::decode({data, size}, 504, 512));
    return 0;
}
