// A sound output for the media benchmarks that renders its one source on demand, as a device callback
// would; owned and pulled by the benchmark's thread.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <algorithm>
#include <span>
#include <vector>

namespace bench {

class BenchOutput final : public audio::AudioOutput {
public:
    BenchOutput(int sampleRate, int bufferFrames)
        : m_rate(sampleRate), m_frames(bufferFrames), m_buffer(2 * static_cast<std::size_t>(bufferFrames)) {}

    int sampleRate() const override { return m_rate; }
    int bufferFrames() const override { return m_frames; }
    bool addSource(audio::AudioSource* s) override
    {
        m_source = s;
        return true;
    }
    void removeSource(audio::AudioSource*) override { m_source = nullptr; }

    // Renders one buffer of interleaved stereo (silence without a source) and returns it.
    std::span<const float> pull()
    {
        std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
        if (m_source != nullptr)
            m_source->render(m_buffer.data(), m_frames);
        return m_buffer;
    }

private:
    int m_rate;
    int m_frames;
    audio::AudioSource* m_source = nullptr;
    std::vector<float> m_buffer;
};

} // namespace bench
