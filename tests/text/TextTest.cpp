// The shared text helpers: GBK through the system's converter, UTF-8, byte readers, ASCII case,
// whole files.

#include "platform/text/Ascii.h"
#include "platform/text/Bytes.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"
#include "platform/text/WholeFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(GbkText, DecodesToUtf8AndReplacesWhatIsNoCharacter)
{
    const struct {
        std::string gbk, utf8;
    } cases[] = {
        {"abc 123", "abc 123"},
        {"\xB5\xE7\xC4\xD4\xB8\xD6\xC7\xD9", "电脑钢琴"},
        {"\xB5\xDA\xD2\xBB\xD2\xB3.jpg", "第一页.jpg"},
        {"\x81\x40\xFE\x4F", "丂\uFA29"},     // the first code, and one of the last lead byte
        {"\x95\x5C", "昞"},                   // a second byte equal to "\"
        {"\x80", "€"},
        {"\xB5", "\uFFFD"},                   // lead byte at the end
        {"\xB5\x30", "\uFFFD0"},              // a trail byte out of range is read afresh
        {"\xB5\x7F", "\uFFFD\x7F"},
        {"\xFF", "\uFFFD"},
        {"\xA2\xA0", "\uFFFD"},               // unassigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::gbkToUtf8(c.gbk), c.utf8) << c.utf8;
}

// Every two-byte code in one text, so that unassigned codes sit inside runs of assigned ones. The
// count and the digest pin the decoding of all 23,940 codes to the code page 936 table the program
// was first built with (0x80 and the unassigned codes included).
TEST(GbkText, EveryTwoByteCodeDecodesAsCodePage936)
{
    std::string all;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                all += {static_cast<char>(lead), static_cast<char>(trail)};
    ASSERT_EQ(all.size(), 2u * 23940);
    const std::string utf8 = text::gbkToUtf8(all);
    uint64_t digest = 14695981039346656037ull;   // FNV-1a
    for (unsigned char b : utf8)
        digest = (digest ^ b) * 1099511628211ull;
    size_t replaced = 0;
    for (size_t at = 0; (at = utf8.find("\uFFFD", at)) != std::string::npos; at += 3)
        ++replaced;
    EXPECT_EQ(replaced, 2149u) << "unassigned codes";
    EXPECT_EQ(utf8.size(), 71663u);
    EXPECT_EQ(digest, 0xa55cf2f4a9e4690bull);
    EXPECT_EQ(text::gbkToUtf8("\xB5\xE7\xA2\xA0\xC4\xD4"), "电\uFFFD脑") << "an unassigned code inside a run";
}

TEST(Utf8, LengthOfACharacterFromItsLeadByte)
{
    const std::pair<unsigned char, size_t> cases[] = {{'a', 1}, {0x80, 1}, {0xC3, 2}, {0xE7, 3}, {0xF0, 4}, {0xF8, 1}, {0xFF, 1}};
    for (auto [lead, length] : cases)
        EXPECT_EQ(text::utf8Length(lead), length) << int(lead);
}

TEST(Bytes, ReadLittleAndBigEndian)
{
    const uint8_t b[] = {0x01, 0x02, 0x03, 0xF4};
    EXPECT_EQ(text::readLe16(b), 0x0201);
    EXPECT_EQ(text::readLe32(b), 0xF4030201u);
    EXPECT_EQ(text::readBe16(b), 0x0102);
    EXPECT_EQ(text::readBe32(b), 0x010203F4u);
    EXPECT_EQ(text::le16(b, 2), 0xF403);
    EXPECT_EQ(text::le32(b, 0), 0xF4030201u);
}

TEST(Ascii, LowerCasesOnlyAsciiLetters)
{
    EXPECT_EQ(text::asciiLower("SONG.MP3 Äb"), "song.mp3 \xC3\x84" "b") << "UTF-8 bytes stay as they are";
    EXPECT_EQ(text::asciiLower('Z'), 'z');
    EXPECT_EQ(text::asciiLower('['), '[');
}

TEST(WholeFile, ReadsRegularFilesWithinTheLimitOnly)
{
    const testsupport::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    const std::filesystem::path file = folder / "谱.bin";
    std::ofstream(file, std::ios::binary) << "abc";
    const std::string path = (folder.string() + "/谱.bin");
    EXPECT_EQ(text::readWholeFile(path, 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(text::readWholeFile(path, 2), std::nullopt) << "over the limit";
    EXPECT_EQ(text::readWholeFile(folder.string(), 100), std::nullopt) << "a folder";
    EXPECT_EQ(text::readWholeFile(folder.string() + "/missing", 100), std::nullopt);
    EXPECT_EQ(text::readWholeFile("", 100), std::nullopt);
}

// Read to the end, not to the size the file system states: a file with content and no size is read
// whole, and a read that fails part way is no file at all.
TEST(WholeFile, ReadsToTheEndAndRefusesAReadError)
{
    const auto status = text::readWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value()) << "a file whose stated size is 0";
    EXPECT_NE(std::string(status->begin(), status->end()).find("Pid:"), std::string::npos);
    EXPECT_EQ(text::readWholeFile("/proc/self/status", 10), std::nullopt) << "over the limit once read";
    // Address 0 of the process's own memory is never mapped: the first read fails.
    EXPECT_EQ(text::readWholeFile("/proc/self/mem", 1 << 20), std::nullopt);
}

} // namespace
