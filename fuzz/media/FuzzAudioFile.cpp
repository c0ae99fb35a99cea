// Opens arbitrary bytes as an accompaniment file the way the program does: written to a file on disk
// whose extension comes from the first byte, opened by the media engine with the device type that
// extension gives, then measured, played, rendered, sought and closed. Before each rendering the file's
// streaming worker reads ahead as far as its ring goes, so that the decoder (libmpg123's frame walk and
// decoding for MPEG audio, libsndfile for the rest) runs over the same bytes on every run.
#include "accompaniment/MediaPlayer.h"
#include "engine/media/MediaEngine.h"
#include "platform/audio/OfflineOutput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kExtensions[] = {"mp3", "wav", "mid"};
constexpr const char* kAlias = "fuzz";

struct Rig {
    // The sequencer's synths and their SoundFont load once per process, as in the program.
    audio::OfflineOutput output{44100, 256};
    media::MediaEngine engine{&output};
    std::string folder;
    std::vector<float> frames = std::vector<float>(2 * 2048);

    Rig()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "piano-fuzz-audio-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
    }
    ~Rig()
    {
        for (const char* e : kExtensions)
            std::remove((folder + "/input." + e).c_str());
        rmdir(folder.c_str());
    }

    void send(const std::string& command)
    {
        std::string reply;
        (void)engine.sendString(command, reply);
    }
    void render()
    {
        engine.settle();
        output.pull(frames.data(), 2048);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    const std::string path = rig.folder + "/input." + kExtensions[data[0] % 3];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const std::string_view type = accompaniment::MediaPlayer::deviceTypeFor(accompaniment::MediaPlayer::extensionOf(path));
    if (rig.engine.open(type, path, kAlias) != 0)
        return 0;
    std::string length;
    (void)rig.engine.sendString(std::string("status ") + kAlias + " length", length);
    rig.send(std::string("play ") + kAlias);
    rig.render();
    rig.send(std::string("seek ") + kAlias + " to " + std::to_string(std::atoll(length.c_str()) / 2));
    rig.send(std::string("play ") + kAlias);
    rig.render();
    rig.send(std::string("seek ") + kAlias + " to end");
    rig.send(std::string("close ") + kAlias);
    return 0;
}
