// Sends arbitrary lines as commands to an engine with a device open, rendering a little after each.
#include "engine/media/MediaEngine.h"
#include "platform/audio/AudioOutput.h"
#include "tests/support/TempFolder.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Renders only when asked, so a run is deterministic.
class PullOutput final : public audio::AudioOutput {
public:
    // Fixed at 44100 Hz. pull() asks for 64 frames, which is the same as bufferFrames().
    int sampleRate() const override { return 44100; }
    int bufferFrames() const override { return 64; }
    // Only the last source added is kept, and room is always reported.
    bool addSource(audio::AudioSource* s) override
    {
        m_source = s;
        return true;
    }
    // Clears the source whatever pointer is passed.
    void removeSource(audio::AudioSource*) override { m_source = nullptr; }
    void pull()
    {
        if (m_source != nullptr)
            m_source->render(m_buffer.data(), 64);
    }

private:
    audio::AudioSource* m_source = nullptr;
    // Holds 128 floats, which is 64 interleaved stereo frames, enough for one pull().
    std::vector<float> m_buffer = std::vector<float>(128);
};

std::string writeTone()
{
    // The folder is static, so the tone file stays for the whole process and every run opens the
    // same one.
    static const testsupport::TempFolder folder("piano-fuzz-command");
    const std::string path = (folder / "tone.wav").string();
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // 4000 samples at 8000 Hz is half a second of mono sound.
    std::vector<float> tone(4000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(static_cast<double>(i) * 0.3));
    sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(f);
    return path;
}

// These globals are shared by every run. The engine is created once and renders into g_output.
PullOutput g_output;
std::unique_ptr<media::MediaService> g_engine;
std::string g_tone;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The tone is written before the engine exists, so its path is ready for each run's open.
    g_tone = writeTone();
    g_engine = media::createMediaEngine(&g_output);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)g_engine->open("waveaudio", g_tone, "fuzzalias");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string reply;
    size_t start = 0;
    // Using <= sends one empty command for empty input, and one after a trailing newline. For
    // example, "a\n" sends "a" and then "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline takes the rest of the text.
        if (end == std::string::npos)
            end = text.size();
        (void)g_engine->sendString(std::string_view(text).substr(start, end - start), reply);
        // Each command is followed by one render of 64 frames.
        g_output.pull();
        start = end + 1;
    }
    return 0;
}
