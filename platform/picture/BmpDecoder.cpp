/*
 * Checks a BMP file's 14-byte file header and hands the rest to decodeDib, giving a Picture with
 * one frame or with none.
 */
#include "platform/picture/BmpDecoder.h"

#include "platform/picture/DibDecoder.h"
#include "platform/text/Bytes.h"

namespace picture {

Picture decodeBmp(std::span<const uint8_t> bytes)
{
    constexpr size_t kFileHeaderSize = 14;
    // The 12 further bytes are the smallest DIB header.
    if (bytes.size() < kFileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const uint32_t dataOffset = text::le32(bytes, 10);
    // The data offset counts from the start of the file, but decodeDib counts from the start of
    // the DIB, so 54 becomes 40. An offset inside the file header becomes 0, and decodeDib ignores
    // any offset that lies before the palette.
    const size_t pixelOffset = dataOffset >= kFileHeaderSize ? dataOffset - kFileHeaderSize : 0;
    std::optional<Frame> frame = decodeDib(bytes.subspan(kFileHeaderSize), DibKind::File, pixelOffset, bytes.size());
    Picture picture;
    if (frame)
        picture.frames.push_back(std::move(*frame));
    return picture;
}

} // namespace picture
