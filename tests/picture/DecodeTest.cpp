// Format detection by content, refusal of damaged, truncated, unsupported and oversized input, and the
// JPEG DCT scale chosen for a box.

#include "AllocationProbe.h"
#include "platform/picture/Format.h"
#include "platform/picture/Picture.h"
#include "tests/support/Skip.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace picture {
namespace {

using test::corpus;
using test::readBytes;
using Bytes = std::vector<uint8_t>;
using test::put16;
using test::put32;

// Each value is cast to a byte, so character literals and small numbers mix freely in one list.
Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(DetectFormat, RecognisesFormatsByTheirFirstBytes)
{
    struct Case {
        Bytes start;
        Format format;
    };
    const Case cases[] = {
        {{}, Format::Unknown},
        {bytesOf({'B'}), Format::Unknown},
        {bytesOf({'B', 'M'}), Format::Bmp},
        {bytesOf({'B', 'A', 0, 0}), Format::Unknown},
        {bytesOf({0xFF, 0xD8}), Format::Jpeg},
        {bytesOf({0xFF, 0xD9}), Format::Unknown},
        {bytesOf({0, 0, 1, 0, 1, 0}), Format::Icon},
        {bytesOf({0, 0, 2, 0, 3, 0}), Format::Cursor},
        {bytesOf({0, 0, 1, 0, 0, 1}), Format::Icon}, // 256 entries
        {bytesOf({0, 0, 1, 0, 0, 0}), Format::Unknown}, // no image at all
        {bytesOf({0, 0, 2, 0, 0, 0}), Format::Unknown},
        {bytesOf({0, 0, 1, 0}), Format::Unknown},
        {bytesOf({0, 0, 3, 0, 1, 0}), Format::Unknown},
        {bytesOf({'G', 'I', 'F', '8', '7', 'a'}), Format::Gif},
        {bytesOf({'G', 'I', 'F', '8', '9', 'a'}), Format::Gif},
        {bytesOf({'G', 'I', 'F', '8', '8', 'a'}), Format::Unknown},
        {bytesOf({'G', 'I', 'F', '8', '9'}), Format::Unknown},
        // PCX: manufacturer 0x0A, version up to 5, RLE encoding, 1, 2, 4 or 8 bits per plane.
        {bytesOf({0x0A, 5, 1, 8}), Format::Pcx},
        {bytesOf({0x0A, 0, 1, 8}), Format::Pcx},
        {bytesOf({0x0A, 3, 1, 1}), Format::Pcx},
        {bytesOf({0x0A, 5, 1, 1}), Format::Pcx},
        {bytesOf({0x0A, 5, 1, 2}), Format::Pcx},
        {bytesOf({0x0A, 5, 1, 4}), Format::Pcx},
        {bytesOf({0x0A, 6, 1, 8}), Format::Unknown},
        {bytesOf({0x0A, 5, 0, 8}), Format::Unknown},
        {bytesOf({0x0A, 5, 2, 8}), Format::Unknown},
        {bytesOf({0x0A, 5, 1, 3}), Format::Unknown},
        {bytesOf({0x0A, 5, 1, 24}), Format::Unknown},
        {bytesOf({0x0A, 5, 1}), Format::Unknown},
        {bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), Format::Unknown},
        {bytesOf({'I', 'I', 42, 0}), Format::Unknown},
    };
    for (const Case& c : cases) {
        // Prints the case's bytes, so a failure shows which start was misjudged.
        SCOPED_TRACE(::testing::PrintToString(c.start));
        // Fewer bytes than a format's signature need give Unknown, e.g. "B" alone or "GIF89"
        // without its last letter.
        EXPECT_EQ(detectFormat(c.start), c.format);
    }
}

// A file cut short anywhere, from inside its header to just before its last bytes of image data, shows
// nothing; files whose damage is in the image data itself likewise.
TEST(Refusal, TruncatedFilesShowNothing)
{
    PIANO_NEED_CORPUS();
    const char* files[] = {
        "bmp/bmpsuite/g/pal8.bmp",          "bmp/bmpsuite/g/rgb24.bmp",
        "bmp/bmpsuite/g/pal8rle.bmp",       "bmp/bmpsuite/g/pal4rle.bmp",
        "jpeg/libjpeg-turbo-testimages/testorig.jpg", "jpeg/libjpeg-turbo-testimages/testimgint.jpg",
        "jpeg/libjpeg-turbo-testimages/testimgari.jpg", "gif/pygif-test-suite/4095-codes.gif",
        "gif/pygif-test-suite/interlace.gif", "ico/pillow-tests/hopper.ico",
        "ico/pillow-tests/hopper_draw.ico", "cur/pillow-tests/deerstalker.cur",
        "pcx/zigimg-test-suite/test-bpp24.pcx", "pcx/pillow-tests/odd_stride.pcx",
    };
    for (const char* file : files) {
        const Bytes whole = readBytes(corpus() / file);
        // Over 200 bytes keeps the four cuts distinct and increasing: a 1000-byte file is cut to
        // 20, 250, 500 and 750 bytes.
        ASSERT_GT(whole.size(), 200u) << file;
        // The whole file must decode, so an empty result for a part comes from the cut alone.
        ASSERT_FALSE(decode(whole).empty()) << file;
        for (const size_t cut : {size_t{20}, whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_TRUE(decode(part).empty()) << file << " cut to " << cut << " bytes";
        }
    }
}

TEST(Refusal, DamagedAndUnsupportedInputShowsNothing)
{
    PIANO_NEED_CORPUS();
    // Each damaged case starts from a fresh copy of the file that the given function then changes.
    auto corrupted = [](const char* file, const std::function<void(Bytes&)>& damage) {
        Bytes bytes = readBytes(corpus() / file);
        damage(bytes);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"a PNG image", readBytes(corpus() / "bmp/bmpsuite/html/pal8.png")},
        {"text", bytesOf({'h', 'e', 'l', 'l', 'o'})},
        {"a cursor file without cursors", readBytes(corpus() / "cur/pillow-tests/no_cursors.cur")},
        {"12-bit JPEG", readBytes(corpus() / "jpeg/libjpeg-turbo-testimages/monkey12.jpg")},
        {"JPEG whose scan holds invalid Huffman codes", corrupted("jpeg/libjpeg-turbo-testimages/testorig.jpg",
                                                                  [](Bytes& b) {
                                                                      // Writes 32 FF 00 pairs from the middle of the file;
                                                                      // inside a JPEG scan FF 00 stands for a data byte
                                                                      // FF, so the decoder reads a long stretch of one
                                                                      // bits instead of meeting a marker.
                                                                      for (size_t i = 0; i < 64; i += 2) {
                                                                          b[b.size() / 2 + i] = 0xFF;
                                                                          b[b.size() / 2 + i + 1] = 0x00;
                                                                      }
                                                                  })},
        {"JPEG with a frame of zero components", corrupted("jpeg/libjpeg-turbo-testimages/testorig.jpg",
                                                           [](Bytes& b) {
                                                               // Finds the first baseline frame header (FF C0);
                                                               // byte i + 9 is its component count, after the
                                                               // 2-byte length, 1-byte precision, 2-byte height and
                                                               // 2-byte width.
                                                               for (size_t i = 2; i + 9 < b.size(); ++i)
                                                                   if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                                                                       b[i + 9] = 0;
                                                                       break;
                                                                   }
                                                           })},
        {"GIF with an invalid LZW code", readBytes(corpus() / "gif/pygif-test-suite/invalid-code.gif")},
        {"BMP with an unknown header size", readBytes(corpus() / "bmp/bmpsuite/b/badheadersize.bmp")},
        {"BMP whose pixel offset lies past its end", corrupted("bmp/bmpsuite/g/pal8.bmp",
                                                               [](Bytes& b) { b[12] = 0x7F; })},
        {"icon whose entries point past its end", corrupted("ico/pillow-tests/hopper.ico",
                                                            [](Bytes& b) { b[6 + 12 + 2] = 0x7F; })},
        {"PCX whose window ends before it starts", corrupted("pcx/zigimg-test-suite/test-bpp8.pcx",
                                                            [](Bytes& b) { b[4] = 30; })},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(decode(c.bytes).empty()) << c.what;
}

// Builds a 14-byte file header, a 40-byte info header and, for 8 bits or fewer, a palette of 4 <<
// bits bytes; e.g. 8 bits gives 1024 palette bytes and a pixel offset of 14 + 40 + 1024 = 1078.
Bytes bmpHeader(int32_t width, int32_t height, int bits, uint32_t compression)
{
    Bytes b = bytesOf({'B', 'M'});
    put32(b, 0);
    put32(b, 0);
    // File size and the reserved fields stay zero; only the pixel offset is filled in.
    put32(b, 14 + 40 + (bits <= 8 ? 4 << bits : 0));
    put32(b, 40);
    put32(b, static_cast<uint32_t>(width));
    put32(b, static_cast<uint32_t>(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    // The five remaining 32-bit info header fields stay zero.
    for (int i = 0; i < 5; ++i)
        put32(b, 0);
    if (bits <= 8)
        b.resize(b.size() + (4u << bits), 0x80);
    return b;
}

// One 16 × 16, 32-bit entry whose data follows at offset 22 (the 6-byte header plus the 16-byte
// entry), so only the size the DIB itself states can be large.
Bytes icoWithEntry(const Bytes& dib)
{
    Bytes b = bytesOf({0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0});
    put32(b, static_cast<uint32_t>(dib.size()));
    put32(b, 22);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A valid small GIF whose logical screen alone takes the given size; its only image is 1 × 1.
Bytes gifWithScreen(unsigned width, unsigned height)
{
    Bytes b = bytesOf({'G', 'I', 'F', '8', '9', 'a'});
    put16(b, width);
    put16(b, height);
    // 0x80 sets the global colour table flag with a size field of 0, i.e. two entries, followed by
    // black and white.
    const Bytes rest = bytesOf({0x80, 0, 0, 0, 0, 0, 255, 255, 255,        // two colours
                                0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,            // a 1 × 1 image
                                2, 2, 0x4C, 0x01, 0, 0x3B});               // its LZW data, trailer
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Starts the window at 0,0 so the image is xMax + 1 by yMax + 1 pixels, e.g. 65535 gives 65536;
// planes go at byte 65, bytes per line at 66 and 67, and the header is padded to 128 bytes.
Bytes pcxHeader(unsigned xMax, unsigned yMax, int bits, int planes, unsigned bytesPerLine)
{
    Bytes b = bytesOf({0x0A, 5, 1, bits});
    put16(b, 0);
    put16(b, 0);
    put16(b, xMax);
    put16(b, yMax);
    b.resize(65, 0);
    b.push_back(static_cast<uint8_t>(planes));
    put16(b, bytesPerLine);
    b.resize(128, 0);
    return b;
}

// Pads or cuts the bytes to the given size; the fill value decides what the padding reads as.
Bytes withSize(Bytes bytes, size_t size, uint8_t fill = 0)
{
    bytes.resize(size, fill);
    return bytes;
}

// Headers that promise far more pixels than the limits allow, or than their file could hold, are refused
// before any pixel memory is taken.
TEST(Refusal, OversizedHeadersAreRefusedWithoutABigAllocation)
{
    PIANO_NEED_CORPUS();
    Bytes jpegGiant = readBytes(corpus() / "jpeg/libjpeg-turbo-testimages/testorig.jpg");
    for (size_t i = 2; i + 8 < jpegGiant.size(); ++i)
        if (jpegGiant[i] == 0xFF && jpegGiant[i + 1] == 0xC0) {
            jpegGiant[i + 5] = jpegGiant[i + 6] = jpegGiant[i + 7] = jpegGiant[i + 8] = 0xFF;
            break;
        }
    // Compression 1 is RLE8; the two bytes 0, 1 are its end-of-bitmap escape, so the file promises
    // 8000 × 8000 pixels and ends at once.
    Bytes rleEndsAtOnce = bmpHeader(8000, 8000, 8, 1);
    rleEndsAtOnce.insert(rleEndsAtOnce.end(), {0, 1});
    // A bare 40-byte info header: width 100000 at bytes 4 to 7, height 200000 at bytes 8 to 11,
    // one plane and 32 bits per pixel.
    Bytes bigDib(40, 0);
    bigDib[0] = 40;
    bigDib[4] = 0xA0, bigDib[5] = 0x86, bigDib[6] = 0x01; // 100000
    bigDib[8] = 0x40, bigDib[9] = 0x0D, bigDib[10] = 0x03; // 200000, twice the height of the image
    bigDib[12] = 1, bigDib[14] = 32;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"BMP of 100000 × 100000", withSize(bmpHeader(100000, 100000, 24, 0), 4096)},
        {"BMP of 100000 × 100000, top-down", withSize(bmpHeader(100000, -100000, 24, 0), 4096)},
        {"RLE8 BMP of 8000 × 8000 that ends at once", rleEndsAtOnce},
        {"icon entry of 100000 × 100000", icoWithEntry(withSize(bigDib, 4096))},
        {"the icon decompression bomb", readBytes(corpus() / "ico/pillow-tests/decompression_bomb.ico")},
        {"GIF screen of 65535 × 65535", readBytes(corpus() / "gif/pygif-test-suite/max-size.gif")},
        {"GIF screen of 8000 × 8000 in 40 bytes", gifWithScreen(8000, 8000)},
        {"JPEG of 65535 × 65535", jpegGiant},
        {"PCX of 65536 × 65536", withSize(pcxHeader(65535, 65535, 8, 1, 65535), 4096, 0xC1)},
        {"PCX of 8000 × 8000 in 4 KiB", withSize(pcxHeader(7999, 7999, 8, 3, 8000), 4096, 0xFF)},
    };
    for (const Case& c : cases) {
        // The probe is created per case, so the size it reports belongs to that case's decode
        // alone.
        test::AllocationProbe probe;
        // Each decode gets the 504 × 512 box, which must not help any oversized header through.
        EXPECT_TRUE(decode(c.bytes, 504, 512).empty()) << c.what;
        // 4 << 20 bytes is 4 MiB, far below what any of these headers promises, e.g. 100000 ×
        // 100000 pixels.
        EXPECT_LT(probe.largest(), size_t{4} << 20) << c.what;
    }
}

// A JPEG is decoded at the smallest n/8 scale that still covers the box, or at full size.
TEST(JpegScaling, DecodesAtTheSmallestScaleThatCoversTheBox)
{
    test::TempDir scratch;
    struct Case {
        int width, height;       // of the JPEG
        int boxWidth, boxHeight; // to fill
        int expectedWidth, expectedHeight;
    };
    // At 1/8, 4032 × 3024 gives 504 × 378, too low for 512; 2/8 gives 1008 × 756, which covers the
    // box.
    const Case cases[] = {
        {4032, 3024, 504, 512, 1008, 756}, // 2/8: 1/8 would be 378 high
        {3024, 4032, 504, 512, 756, 1008},
        {1600, 1600, 504, 512, 600, 600},  // 3/8
        {1200, 1200, 504, 512, 600, 600},  // 4/8
        {4032, 4096, 504, 512, 504, 512},  // 1/8 exactly
        {4031, 4095, 504, 512, 504, 512},  // 1/8, rounded up
        {500, 300, 504, 512, 500, 300},    // smaller than the box: full size
        {4032, 3024, 0, 0, 4032, 3024},    // no box: full size
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name + " into " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        const std::filesystem::path file = scratch.path() / (name + ".jpg");
        // Each size's JPEG is made once in the scratch folder; 4032 × 3024 appears twice and
        // reuses its file.
        if (!std::filesystem::exists(file)) {
            ASSERT_TRUE(test::run(test::convertTool() + " -size " + name +
                                  " gradient:red-blue -quality 80 '" + file.string() + "'"));
        }
        const Picture picture = decode(readBytes(file), c.boxWidth, c.boxHeight);
        ASSERT_EQ(picture.frames.size(), 1u);
        const Frame& frame = picture.frames.front();
        EXPECT_EQ(frame.width, c.expectedWidth);
        EXPECT_EQ(frame.height, c.expectedHeight);
        // One pixel per image point, so the first and last entries are the top-left and
        // bottom-right pixels.
        ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(frame.width) * frame.height);
        // The gradient runs from red at the top to blue at the bottom whatever the scale.
        std::string first;
        // 0xFFFF0000 and 0xFF0000FF are opaque red and blue, compared within the tolerance of 8
        // passed to countDifferences.
        EXPECT_EQ(test::countDifferences({frame.pixels.front()}, {0xFFFF0000u}, 8, &first), 0u) << first;
        EXPECT_EQ(test::countDifferences({frame.pixels.back()}, {0xFF0000FFu}, 8, &first), 0u) << first;
    }
}

} // namespace
} // namespace picture
