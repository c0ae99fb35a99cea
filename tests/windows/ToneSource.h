#pragma once
// A sine tone for the Windows output tests: switched on and off from the test's thread, rendered on the
// output's; idle while off, so that the output may pause.

#include "platform/audio/AudioSource.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace wine_test {

class ToneSource final : public audio::AudioSource {
public:
    ToneSource(double hertz, int sampleRate, float amplitude = 0.5f)
        : m_step(2 * std::numbers::pi * hertz / sampleRate), m_amplitude(amplitude)
    {
    }

    void setPlaying(bool playing) { m_playing.store(playing); }
    // Frames rendered so far, on the output's thread.
    long long frames() const { return m_frames.load(); }
    // The next render() takes this long first, as a thread that the system holds up would.
    void stallNextRender(int ms) { m_stallMs.store(ms); }

    void render(float* out, int frames) noexcept override;
    bool idle() const noexcept override { return !m_playing.load(); }

private:
    const double m_step;
    const float m_amplitude;
    double m_phase = 0;
    std::atomic<bool> m_playing{true};
    std::atomic<long long> m_frames{0};
    std::atomic<int> m_stallMs{0};
};

} // namespace wine_test
