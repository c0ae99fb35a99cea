#pragma once
// Plays an audio file streamed from disk at the output rate; render() and the transport run on the
// audio thread, prepareSeek() and the streaming worker's requests on the GUI thread (see DevicePlayer).

#include "engine/media/DevicePlayer.h"
#include "engine/media/FileStreamer.h"
#include "engine/media/ReplayBuffer.h"

#include <atomic>
#include <memory>

namespace media {

class AudioFilePlayer final : public DevicePlayer {
public:
    // GUI thread. Starts the streaming worker, which reads the start of the file at once; null when the
    // file's sound cannot be brought to the output rate (no converter could be made).
    [[nodiscard]] static std::unique_ptr<AudioFilePlayer> open(std::unique_ptr<AudioFileReader> reader, int outputRate);

    // False while playing and the ring does not hold the next `frames` frames yet (nor the run's end):
    // at the start of a run (a play from a place, a seek) the worker may not have read its first chunks,
    // and a stretch rendered before the worker has read it would end in silence.
    [[nodiscard]] bool ready(int frames) noexcept override;
    void render(float* out, int frames) noexcept override;
    void rewind(int64_t frames) noexcept override;
    [[nodiscard]] int64_t lengthMs() const override { return m_lengthMs; }
    // Only where nothing renders the player yet; the mixer goes through prepareSeek().
    void seek(int64_t ms) override;
    void play() override;
    void pause() override;
    void stop() override;

    [[nodiscard]] uint32_t prepareSeek(int64_t ms) override;
    void seekPrepared(int64_t ms, uint32_t token) noexcept override;
    void waitUntilBuffered() const override { m_stream.waitUntilIdle(); }

    // Frames the audio thread had to play as silence because the worker had not read them yet; any thread.
    [[nodiscard]] int64_t underrunFrames() const { return m_underrunFrames.load(std::memory_order_relaxed); }

private:
    AudioFilePlayer(std::unique_ptr<AudioFileReader> reader, int outputRate);

    // About 170 ms at 48 kHz: what a run waits for before it starts to sound.
    static constexpr int kStartChunks = 4;

    [[nodiscard]] int64_t sourceFrameFor(int64_t ms) const;
    [[nodiscard]] bool atRunStart() const noexcept { return m_runPlayed == 0 && m_chunkOffset == 0 && !m_atEnd; }
    void dropOlderRuns() noexcept;
    void publishPosition() noexcept;

    FileStreamer m_stream;
    const int64_t m_lengthMs;
    ReplayBuffer m_replay;

    // Audio thread: the run being played, where it starts in the file and how far into it play is.
    uint32_t m_ticket = 1;
    int64_t m_runStart = 0;    // source frames
    int64_t m_runPlayed = 0;   // output frames
    int m_chunkOffset = 0;     // frames of the front chunk already played
    int64_t m_quietTail = 0;   // output frames rendered since this player last added a frame
    bool m_atEnd = false;
    std::atomic<int64_t> m_underrunFrames{0};
};

} // namespace media
