// Opens arbitrary bytes as an audio file the way the engine does (a file on disk, read by its
// streaming worker) and plays a little of it, before and after a seek.
#include "platform/media/AudioFilePlayer.h"
#include "platform/media/AudioFileReader.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/piano-fuzz-audio-" + std::to_string(getpid()) + ".mp3";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto reader = media::AudioFileReader::open(path);
    std::remove(path.c_str()); // the reader keeps its descriptor: the file plays on without its name
    if (!reader)
        return 0;
    media::AudioFilePlayer player(std::move(reader), 44100);
    std::vector<float> out(2 * 1024);
    player.play();
    player.waitUntilBuffered();
    player.render(out.data(), 1024);
    player.seek(player.lengthMs() / 2);
    player.waitUntilBuffered();
    player.render(out.data(), 1024);
    return 0;
}
