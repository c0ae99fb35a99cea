/*
 * Checks the four embedded resources byte for byte against their files in the source tree, then
 * parses each one's format by hand. The tune is walked as a standard MIDI file event by event, the
 * score as a GIF block by block, the icon through its directory and bitmap header, and the title
 * data as a marker followed by a zlib block. The small big- and little-endian readers and
 * startsWith serve every test. The readers do no bounds checks of their own, so the tests assert
 * sizes before the header reads.
 */
#include "resources/Resources.h"
#include "tests/support/ReadFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

// Big-endian, the byte order of MIDI headers: 00 00 00 06 reads as 6.
uint32_t be32(Bytes b, size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; }
uint16_t be16(Bytes b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
// Little-endian, the byte order of the GIF and ICO fields.
uint32_t le32(Bytes b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; }
uint16_t le16(Bytes b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Compares without the terminating null; a span shorter than the text is false, so it is never
// read past.
bool startsWith(Bytes b, const char* text)
{
    const size_t n = std::strlen(text);
    return b.size() >= n && std::memcmp(b.data(), text, n) == 0;
}

TEST(Resources, EmbeddedBytesEqualTheFilesInTheSourceTree)
{
    const struct {
        const char* file;
        Bytes (*get)();
    } cases[] = {
        {"tune.mid", resources::embeddedTune},
        {"icon.ico", resources::windowIcon},
        {"score.gif", resources::initialScore},
        {"title.bin", resources::titleData},
    };
    // std::equal over both ranges also fails when the lengths differ, and the ASSERT_FALSE keeps
    // an unreadable file, which readBytes returns as empty, from passing silently.
    for (const auto& c : cases) {
        const auto onDisk = testsupport::readBytes(std::string(PIANO_SOURCE_DIR "/resources/") + c.file);
        const Bytes embedded = c.get();
        ASSERT_FALSE(onDisk.empty()) << c.file;
        EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), onDisk.begin(), onDisk.end())) << c.file;
    }
}

// Walks every track's events. The piano's own notes go out on the first channel, so the tune must
// leave that channel (and its program) alone, and its melody channel must stay on the 36 keys.
TEST(Resources, TuneIsAWellFormedMidiFileThatLeavesTheFirstChannelAlone)
{
    const Bytes tune = resources::embeddedTune();
    // 14 bytes: "MThd", the 4-byte header length, then the 16-bit format, track count and
    // division.
    ASSERT_GE(tune.size(), 14u);
    ASSERT_TRUE(startsWith(tune, "MThd"));
    EXPECT_EQ(be32(tune, 4), 6u);
    const uint16_t format = be16(tune, 8);
    const uint16_t tracks = be16(tune, 10);
    EXPECT_TRUE(format == 0 || format == 1);
    EXPECT_GE(tracks, 1);
    EXPECT_GT(be16(tune, 12), 0) << "ticks per quarter note, not SMPTE";

    // Walks the file chunk by chunk from just past the header; each chunk must be an MTrk whose
    // length keeps it inside the file.
    size_t pos = 14;
    int trackCount = 0;
    std::set<int> channels;
    // Start outside every key, so the first note-on sets both; if channel index 1 plays nothing,
    // 128 and -1 stay and both range checks pass.
    int lowMelody = 128, highMelody = -1;
    while (pos < tune.size()) {
        ASSERT_LE(pos + 8, tune.size());
        ASSERT_EQ(std::memcmp(&tune[pos], "MTrk", 4), 0);
        const size_t end = pos + 8 + be32(tune, pos + 4);
        ASSERT_LE(end, tune.size());
        ++trackCount;
        size_t p = pos + 8;
        uint8_t status = 0;
        bool ended = false;
        while (p < end && !ended) {
            while (p < end && (tune[p] & 0x80)) ++p; // delta time
            // The delta loop stops on its last byte, whose top bit is clear, and the pre-increment
            // steps past it: for delta 81 40, p stops at 0x40 and ++p reaches the status.
            ASSERT_LT(++p, end);
            // A byte without its top bit set is running status: the previous status is reused and
            // this byte stays as the first data byte.
            if (tune[p] & 0x80) status = tune[p++];
            ASSERT_NE(status, 0) << "running status with no status byte";
            if (status == 0xFF) {
                const uint8_t type = tune[p];
                const size_t length = tune[p + 1]; // every meta event here is under 128 bytes
                // Type 0x2F is end of track, which also ends the event loop.
                ended = type == 0x2F;
                p += 2 + length;
            } else {
                ASSERT_LT(status, 0xF0) << "no system-exclusive events expected";
                const int channel = status & 0x0F;
                const int kind = status & 0xF0;
                channels.insert(channel);
                // A note-on with velocity 0 acts as a note-off, so only sounding notes on channel
                // index 1 widen the melody range.
                if (kind == 0x90 && tune[p + 1] > 0 && channel == 1) {
                    lowMelody = std::min<int>(lowMelody, tune[p]);
                    highMelody = std::max<int>(highMelody, tune[p]);
                }
                // Program change and channel pressure carry one data byte; the other channel
                // messages carry two.
                p += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            }
            ASSERT_LE(p, end);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(p, end) << "end of track must close the chunk";
        pos = end;
    }
    EXPECT_EQ(trackCount, tracks);
    EXPECT_EQ(channels.count(0), 0u);
    EXPECT_GE(lowMelody, 48);
    // 48 to 83 inclusive is 36 keys.
    EXPECT_LE(highMelody, 83);
}

TEST(Resources, ScoreIsOneTwoColourGifOfTheStoredSize)
{
    const Bytes gif = resources::initialScore();
    // 6-byte signature, 7-byte screen descriptor, then a two-entry colour table of 6 bytes.
    ASSERT_GE(gif.size(), 13u + 6u);
    ASSERT_TRUE(startsWith(gif, "GIF89a"));
    EXPECT_EQ(le16(gif, 6), 558);
    EXPECT_EQ(le16(gif, 8), 656);
    // The top bit flags a global table; the low three bits N give 2^(N+1) entries, so 0x80 means N
    // = 0, two entries, which are the 6 bytes skipped below.
    ASSERT_EQ(gif[10] & 0x87, 0x80) << "a global colour table of two entries";

    size_t pos = 13 + 2 * 3;
    int images = 0;
    // Each sub-block is skipped by its length byte until the zero-length terminator, which the
    // increment then steps past.
    auto skipSubBlocks = [&] {
        while (pos < gif.size() && gif[pos] != 0) pos += 1 + gif[pos];
        ++pos;
    };
    while (pos < gif.size() && gif[pos] != 0x3B) {
        if (gif[pos] == 0x21) {
            // Extension introducer and label take two bytes, then come its sub-blocks.
            pos += 2;
            skipSubBlocks();
        } else {
            ASSERT_EQ(gif[pos], 0x2C);
            ASSERT_LE(pos + 11, gif.size());
            // In the image descriptor, offsets 5 and 7 hold the image's width and height, and byte
            // 9 its flags.
            EXPECT_EQ(le16(gif, pos + 5), 558);
            EXPECT_EQ(le16(gif, pos + 7), 656);
            EXPECT_EQ(gif[pos + 9] & 0x80, 0) << "no local colour table";
            pos += 10 + 1; // descriptor, then the LZW minimum code size
            skipSubBlocks();
            ++images;
        }
    }
    EXPECT_EQ(images, 1);
    ASSERT_LT(pos, gif.size());
    // The loop stops on the trailer 0x3B, so pos must be the very last byte.
    EXPECT_EQ(pos + 1, gif.size()) << "the trailer is the last byte";
}

TEST(Resources, IconHoldsOne48By48ImageWith32BitColour)
{
    const Bytes ico = resources::windowIcon();
    // A 6-byte directory, one 16-byte entry and a 40-byte bitmap header.
    ASSERT_GE(ico.size(), 6u + 16u + 40u);
    EXPECT_EQ(le16(ico, 0), 0);
    EXPECT_EQ(le16(ico, 2), 1) << "icon, not cursor";
    ASSERT_EQ(le16(ico, 4), 1);
    // Entry bytes 6 and 7 are width and height; offsets 10, 12, 14 and 18 are planes, bit count,
    // data size and data offset.
    EXPECT_EQ(ico[6], 48);
    EXPECT_EQ(ico[7], 48);
    EXPECT_EQ(le16(ico, 10), 1);
    EXPECT_EQ(le16(ico, 12), 32);
    const uint32_t bytes = le32(ico, 14);
    const uint32_t offset = le32(ico, 18);
    // The image data must run exactly to the end of the file.
    ASSERT_EQ(size_t(offset) + bytes, ico.size());

    const Bytes dib = ico.subspan(offset);
    EXPECT_EQ(le32(dib, 0), 40u);
    EXPECT_EQ(le32(dib, 4), 48u);
    EXPECT_EQ(le32(dib, 8), 96u) << "colour rows and mask rows together";
    EXPECT_EQ(le16(dib, 14), 32);
    EXPECT_EQ(le32(dib, 16), 0u) << "uncompressed";
    // 40 header bytes, 48 × 48 × 4 = 9216 colour bytes, and a 1-bit mask whose rows are padded to
    // 32 bits, (48 + 31) / 32 = 2 words: 48 × 4 × 2 = 384, 9640 in all.
    EXPECT_EQ(bytes, 40u + 48 * 48 * 4 + 48 * 4 * ((48 + 31) / 32));
}

TEST(Resources, TitleDataIsTheMarkerThenABlockThatUnpacksToTheCaption)
{
    // "电脑钢琴 - 用键盘弹奏" in GBK.
    const std::vector<uint8_t> caption = {0xB5, 0xE7, 0xC4, 0xD4, 0xB8, 0xD6, 0xC7, 0xD9, 0x20, 0x2D, 0x20,
                                          0xD3, 0xC3, 0xBC, 0xFC, 0xC5, 0xCC, 0xB5, 0xAF, 0xD7, 0xE0};
    const Bytes data = resources::titleData();
    ASSERT_GT(data.size(), 12u);
    ASSERT_TRUE(startsWith(data, "MThd"));
    const Bytes block = data.subspan(4);
    const std::string blockText(block.begin(), block.end());
    EXPECT_EQ(blockText.find("MThd"), std::string::npos) << "the marker would be cut out of the block";
    // Both words are little-endian: a fixed first value, then the unpacked length as a signed
    // 32-bit count.
    EXPECT_EQ(le32(block, 0), 0x033E0F0Du);
    const auto n = int32_t(le32(block, 4));
    ASSERT_EQ(n, int32_t(caption.size()));

    // Twice the expected room, so a block that unpacks longer than the caption still returns Z_OK
    // and fails the comparison instead of stopping at Z_BUF_ERROR.
    std::vector<uint8_t> out(size_t(2 * n));
    uLongf outLength = uLongf(out.size());
    // The zlib data starts after the two 8-byte words; outLength becomes the unpacked size.
    ASSERT_EQ(uncompress(out.data(), &outLength, block.data() + 8, uLong(block.size() - 8)), Z_OK);
    out.resize(outLength);
    EXPECT_EQ(out, caption);
}

} // namespace
