#include "engine/media/AudioFilePlayer.h"

#include <algorithm>

namespace media {

std::unique_ptr<AudioFilePlayer> AudioFilePlayer::open(std::unique_ptr<AudioFileReader> reader, int outputRate)
{
    std::unique_ptr<AudioFilePlayer> player(new AudioFilePlayer(std::move(reader), outputRate));
    if (!player->m_stream.running())
        return nullptr;
    return player;
}

AudioFilePlayer::AudioFilePlayer(std::unique_ptr<AudioFileReader> reader, int outputRate)
    : m_stream(std::move(reader), outputRate),
      m_lengthMs(m_stream.frames() * 1000 / m_stream.sourceRate()),
      m_replay(outputRate / 2)
{
}

int64_t AudioFilePlayer::sourceFrameFor(int64_t ms) const
{
    ms = std::clamp<int64_t>(ms, 0, m_lengthMs);
    // Rounded up, so that the position read back is the one asked for.
    return std::min(m_stream.frames(), (ms * m_stream.sourceRate() + 999) / 1000);
}

void AudioFilePlayer::publishPosition() noexcept
{
    int64_t ms = m_lengthMs;
    if (!m_atEnd) {
        // Source frames played = runStart + runPlayed × source rate / output rate, in ms; 128 bits
        // because an hour at 384 kHz times both rates passes 2^63.
        const __int128 in = m_stream.sourceRate();
        const __int128 out = m_stream.outputRate();
        // What is to be played again was not heard yet.
        const __int128 played = m_runPlayed - m_replay.backlog();
        const __int128 t = (__int128{m_runStart} * out + played * in) * 1000 / (in * out);
        ms = std::min<int64_t>(static_cast<int64_t>(t), m_lengthMs);
    }
    m_positionMs.store(ms, std::memory_order_release);
}

uint32_t AudioFilePlayer::prepareSeek(int64_t ms) { return m_stream.request(sourceFrameFor(ms)); }

void AudioFilePlayer::seek(int64_t ms) { seekPrepared(ms, prepareSeek(ms)); }

void AudioFilePlayer::seekPrepared(int64_t ms, uint32_t token) noexcept
{
    m_ticket = token;
    m_runStart = sourceFrameFor(ms);
    m_runPlayed = 0;
    m_chunkOffset = 0;
    m_atEnd = m_runStart >= m_stream.frames();
    m_replay.clear();
    dropOlderRuns();
    publishPosition();
}

void AudioFilePlayer::dropOlderRuns() noexcept
{
    // Chunks of runs before the last seek will never play: their room goes to the new run.
    while (const FileStreamer::Chunk* c = m_stream.front()) {
        if (static_cast<int32_t>(c->ticket - m_ticket) >= 0)
            break;
        m_stream.pop();
    }
}

bool AudioFilePlayer::ready(int frames) noexcept
{
    if (m_mode.load(std::memory_order_relaxed) != Mode::Playing || m_atEnd)
        return true;
    const int64_t need = frames - m_replay.backlog();
    if (need <= 0)
        return true;
    dropOlderRuns();
    // A run starts only once a little of it is there.
    const auto chunks = static_cast<int>((m_chunkOffset + need + FileStreamer::kChunkFrames - 1) / FileStreamer::kChunkFrames);
    return m_stream.ready(m_ticket, std::max(atRunStart() ? kStartChunks : 1, chunks));
}

void AudioFilePlayer::render(float* out, int frames) noexcept
{
    if (m_mode.load(std::memory_order_relaxed) != Mode::Playing) {
        m_quietTail += frames;
        return;
    }
    const float gainLeft = m_gainLeft.load(std::memory_order_relaxed);
    const float gainRight = m_gainRight.load(std::memory_order_relaxed);
    // What was stepped back over plays again first, at the volume in force now.
    int done = m_replay.replay(out, frames, gainLeft, gainRight);
    if (done == 0 && atRunStart()) {
        // A run starts only once a little of it is there: a worker that falls behind right after a seek
        // would otherwise leave a gap just after the first chunk. The position holds meanwhile.
        dropOlderRuns();
        if (!m_stream.ready(m_ticket, kStartChunks)) {
            m_underrunFrames.fetch_add(frames, std::memory_order_relaxed);
            m_quietTail += frames;
            return;
        }
    }
    while (done < frames && !m_atEnd) {
        dropOlderRuns();
        const FileStreamer::Chunk* c = m_stream.front();
        if (c == nullptr || c->ticket != m_ticket) {
            // The worker is behind: this block ends in silence, and play resumes where it stopped.
            m_underrunFrames.fetch_add(frames - done, std::memory_order_relaxed);
            break;
        }
        const int n = std::min(frames - done, c->frames - m_chunkOffset);
        const float* in = c->samples.data() + 2 * m_chunkOffset;
        for (int i = 0; i < n; ++i) {
            out[2 * (done + i)] += in[2 * i] * gainLeft;
            out[2 * (done + i) + 1] += in[2 * i + 1] * gainRight;
        }
        m_replay.record(in, n);
        done += n;
        m_chunkOffset += n;
        m_runPlayed += n;
        if (m_chunkOffset == c->frames) {
            m_atEnd = c->last;
            m_chunkOffset = 0;
            m_stream.pop();
        }
    }
    m_quietTail = done > 0 ? frames - done : m_quietTail + frames;
    if (m_atEnd)
        m_mode.store(Mode::Stopped, std::memory_order_release);
    publishPosition();
}

void AudioFilePlayer::rewind(int64_t frames) noexcept
{
    // Only what this player added to those frames plays again: not the silence after a pause, a stop or
    // a wait for the worker. A file that ended meanwhile stays ended.
    const int64_t back = frames - m_quietTail;
    m_quietTail = std::max<int64_t>(0, m_quietTail - frames);
    if (back <= 0 || m_atEnd)
        return;
    (void)m_replay.rewind(back);
    publishPosition();
}

void AudioFilePlayer::play()
{
    m_mode.store(m_atEnd ? Mode::Stopped : Mode::Playing, std::memory_order_release);
}

void AudioFilePlayer::pause() { m_mode.store(Mode::Paused, std::memory_order_release); }

void AudioFilePlayer::stop() { m_mode.store(Mode::Stopped, std::memory_order_release); }

} // namespace media
