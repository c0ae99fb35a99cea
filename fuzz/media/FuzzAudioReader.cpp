// An audio file's reader alone, faster than through the engine: arbitrary bytes written to a file whose
// extension comes from the first byte (0 mp3, 1 wav, 2 mid, modulo 3, as for fuzz_audio_file), opened,
// read from the start, then sought to places the last bytes choose and read there. What a reader gives
// must keep its promises: never more frames than asked or than its length leaves, every sample within
// -1..1, nothing at its end.
#include "engine/media/AudioFileReader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kExtensions[] = {"mp3", "wav", "mid"};
constexpr int64_t kBlock = 4096;

struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "piano-fuzz-reader-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder()
    {
        for (const char* e : kExtensions)
            std::remove((path + "/input." + e).c_str());
        rmdir(path.c_str());
    }
};

// Reads up to `limit` frames from where the reader is, checking every block; the frames read.
int64_t readChecked(media::AudioFileReader& reader, int64_t at, int64_t limit, std::vector<float>& block)
{
    int64_t total = 0;
    while (total < limit) {
        const int64_t want = std::min(kBlock, limit - total);
        const int64_t got = reader.read(block.data(), want);
        if (got < 0 || got > want || at + total + got > reader.frames())
            std::abort();
        for (int64_t i = 0; i < 2 * got; ++i)
            if (!(block[static_cast<size_t>(i)] >= -1.0f && block[static_cast<size_t>(i)] <= 1.0f))
                std::abort();
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    if (size == 0)
        return 0;
    const std::string path = folder.path + "/input." + kExtensions[data[0] % 3];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    auto reader = media::AudioFileReader::open(path);
    if (!reader)
        return 0;
    if (reader->frames() <= 0 || reader->sampleRate() <= 0)
        std::abort();
    std::vector<float> block(2 * kBlock);
    // A second at most from the start: a tiny input may claim hours, and the seeks reach the rest.
    (void)readChecked(*reader, 0, reader->sampleRate(), block);
    for (size_t i = size >= 4 ? size - 4 : 1; i < size; ++i) {
        const int64_t at = reader->frames() * data[i] / 255;
        if (!reader->seek(at))
            continue;
        (void)readChecked(*reader, at, 2 * kBlock, block);
    }
    if (!reader->seek(reader->frames()) || reader->read(block.data(), 1) != 0)
        std::abort();
    return 0;
}
