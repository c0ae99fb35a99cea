#include "platform/media/SequencerPlayer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace media {

namespace {

constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;

} // namespace

SequencerPlayer::SequencerPlayer(std::unique_ptr<const MidiSong> song, int outputRate)
    : m_song(std::move(song)),
      m_chaseIndex(*m_song),
      m_rate(outputRate),
      m_lengthFrames(m_song->lengthUs() * outputRate / 1'000'000),
      m_left(kChunkFrames),
      m_right(kChunkFrames),
      m_interleaved(2 * kChunkFrames),
      m_replay(outputRate / 2)
{
}

void SequencerPlayer::attachSynth(fluid_synth_t* synth, const audio::fluid::PresetFonts* presets)
{
    m_synth = synth;
    m_presets = presets;
    m_needsChase = true;
    if (mode() == Mode::Playing)
        chase();
}

int64_t SequencerPlayer::eventFrame(size_t index) const noexcept
{
    return m_song->events()[index].timeUs * m_rate / 1'000'000;
}

void SequencerPlayer::dispatch(const MidiSong::Event& e) noexcept
{
    if (m_synth == nullptr)
        return;
    m_gate.wake();
    if (e.status == 0xF0) {
        // Only resets and rhythm-part switches reach the synth: the others do nothing there or, like
        // tunings, would make FluidSynth allocate on the audio thread.
        const std::span<const uint8_t> body = audio::fluid::sysexBody(m_song->sysexData(e));
        if (audio::fluid::classifySysEx(body, m_tracker.style()).kind == audio::fluid::SysEx::Kind::Other)
            return;
        // A rhythm part switch also changes the part's program: left out with it when not pinned.
        audio::fluid::PresetTracker after = m_tracker;
        if (const int channel = after.sysex(body); channel >= 0 && !pinned(after.programChange(channel, 0)))
            return;
        m_tracker = after;
        (void)fluid_synth_sysex(m_synth, reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()),
                                nullptr, nullptr, nullptr, 0);
        return;
    }
    if ((e.status & 0xF0) == 0xC0) {
        programChange(e.status & 0x0F, e.data1);
        return;
    }
    if ((e.status & 0xF0) == 0xB0)
        m_tracker.controller(e.status & 0x0F, e.data1, e.data2);
    audio::fluid::dispatch(m_synth, e.status, e.data1, e.data2);
}

bool SequencerPlayer::pinned(audio::fluid::PresetTracker::Request request) const noexcept
{
    if (m_presets == nullptr)
        return true; // no SoundFont: nothing to select or read
    const std::optional<audio::fluid::Preset> preset = m_presets->resolve(request);
    // No preset at all selects none and reads nothing.
    return !preset || m_presets->contains(*preset);
}

void SequencerPlayer::programChange(int channel, int program) noexcept
{
    if (pinned(m_tracker.programChange(channel, program)))
        (void)fluid_synth_program_change(m_synth, channel, program);
}

// Brings the synth to the state the song has at the cursor: a reset, then the song's last reset and
// rhythm-part switches, each channel's ordered controllers, then its other controllers, bank, program,
// pitch bend and pressure as the events before the cursor left them.
void SequencerPlayer::chase()
{
    m_needsChase = false;
    if (m_synth == nullptr)
        return;
    fluid_synth_system_reset(m_synth);
    m_tracker = audio::fluid::PresetTracker{};
    m_gate.wake();
    m_chaseIndex.stateBefore(m_next, m_chaseState);
    const ChaseState& state = m_chaseState;
    const auto& events = m_song->events();
    if (state.reset >= 0)
        dispatch(events[static_cast<size_t>(state.reset)]);
    for (const ChaseState::Channel& c : state.channels) {
        if (c.rhythmPart >= 0)
            dispatch(events[static_cast<size_t>(c.rhythmPart)]);
    }
    for (const ChaseState::Channel& c : state.channels) {
        const int32_t first = std::max(0, c.orderedCount - ChaseState::kOrdered);
        for (int32_t i = first; i < c.orderedCount; ++i)
            dispatch(events[static_cast<size_t>(c.ordered[static_cast<size_t>(i % ChaseState::kOrdered)])]);
    }
    for (int ch = 0; ch < 16; ++ch) {
        const ChaseState::Channel& c = state.channels[static_cast<size_t>(ch)];
        for (int cc = 1; cc < 120; ++cc)
            if (cc != 32 && c.cc[static_cast<size_t>(cc)] >= 0)
                (void)fluid_synth_cc(m_synth, ch, cc, c.cc[static_cast<size_t>(cc)]);
        // The bank last, just before the program it selects with.
        for (const int bank : {0, 32}) {
            if (c.cc[static_cast<size_t>(bank)] >= 0) {
                (void)fluid_synth_cc(m_synth, ch, bank, c.cc[static_cast<size_t>(bank)]);
                m_tracker.controller(ch, bank, c.cc[static_cast<size_t>(bank)]);
            }
        }
        if (c.program >= 0)
            programChange(ch, c.program);
        if (c.bend >= 0)
            (void)fluid_synth_pitch_bend(m_synth, ch, c.bend);
        if (c.pressure >= 0)
            (void)fluid_synth_channel_pressure(m_synth, ch, c.pressure);
    }
}

void SequencerPlayer::renderSynth(float* out, int frames, Keep keep) noexcept
{
    // Nothing sounds and no tail rings: nothing to render.
    if (m_synth == nullptr || !m_gate.wanted(m_synth)) {
        if (keep == Keep::Yes)
            m_replay.recordSilence(frames);
        return;
    }
    const float gainLeft = m_gainLeft.load(std::memory_order_relaxed);
    const float gainRight = m_gainRight.load(std::memory_order_relaxed);
    float peak = 0.0f;
    const int total = frames;
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        (void)fluid_synth_write_float(m_synth, n, m_left.data(), 0, 1, m_right.data(), 0, 1);
        for (int i = 0; i < n; ++i) {
            peak = std::max({peak, std::abs(m_left[i]), std::abs(m_right[i])});
            out[2 * i] += m_left[i] * gainLeft;
            out[2 * i + 1] += m_right[i] * gainRight;
            m_interleaved[2 * static_cast<size_t>(i)] = m_left[i];
            m_interleaved[2 * static_cast<size_t>(i) + 1] = m_right[i];
        }
        if (keep == Keep::Yes)
            m_replay.record(m_interleaved.data(), n);
        out += 2 * n;
        frames -= n;
    }
    m_gate.rendered(peak, total, m_rate);
}

void SequencerPlayer::publishPosition() noexcept
{
    // What is to be played again was not heard yet.
    const int64_t heard = m_cursor - m_replay.backlog();
    const int64_t ms = m_cursor >= m_lengthFrames ? lengthMs() : heard * 1000 / m_rate;
    m_positionMs.store(ms, std::memory_order_release);
}

void SequencerPlayer::render(float* out, int frames) noexcept
{
    int done = 0;
    if (m_mode.load(std::memory_order_relaxed) == Mode::Playing) {
        const float gainLeft = m_gainLeft.load(std::memory_order_relaxed);
        const float gainRight = m_gainRight.load(std::memory_order_relaxed);
        // What was stepped back over plays again first, at the volume in force now.
        done = m_replay.replay(out, frames, gainLeft, gainRight);
        const auto& events = m_song->events();
        while (done < frames) {
            while (m_next < events.size() && eventFrame(m_next) <= m_cursor)
                dispatch(events[m_next++]);
            if (m_cursor >= m_lengthFrames) {
                m_cursor = m_lengthFrames;
                if (m_synth != nullptr)
                    (void)fluid_synth_all_notes_off(m_synth, -1);
                m_needsChase = true;
                m_mode.store(Mode::Stopped, std::memory_order_release);
                break;
            }
            int64_t n = std::min<int64_t>({frames - done, kChunkFrames, m_lengthFrames - m_cursor});
            if (m_next < events.size())
                n = std::min(n, eventFrame(m_next) - m_cursor);
            renderSynth(out + 2 * done, static_cast<int>(n), Keep::Yes);
            m_cursor += n;
            done += static_cast<int>(n);
        }
        publishPosition();
    }
    m_quietTail = done > 0 ? frames - done : m_quietTail + frames;
    // Stopped, paused or just ended: let released notes and the reverb ring out.
    if (done < frames && m_synth != nullptr)
        renderSynth(out + 2 * done, frames - done, Keep::No);
    m_resting.store(m_mode.load(std::memory_order_relaxed) == Mode::Stopped && (m_synth == nullptr || m_gate.idle()),
                    std::memory_order_release);
}

void SequencerPlayer::rewind(int64_t frames) noexcept
{
    // Only what the song played in those frames plays again, not what rang on after a pause or a stop;
    // a song that ended meanwhile stays ended.
    const int64_t back = frames - m_quietTail;
    m_quietTail = std::max<int64_t>(0, m_quietTail - frames);
    if (back <= 0 || m_cursor >= m_lengthFrames)
        return;
    (void)m_replay.rewind(back);
    publishPosition();
}

void SequencerPlayer::seek(int64_t ms)
{
    m_replay.clear();
    ms = std::clamp<int64_t>(ms, 0, lengthMs());
    m_cursor = std::min(m_lengthFrames, (ms * m_rate + 999) / 1000);
    const auto& events = m_song->events();
    const int64_t cursor = m_cursor;
    const int64_t rate = m_rate;
    m_next = static_cast<size_t>(std::partition_point(events.begin(), events.end(),
                                                      [&](const MidiSong::Event& e) {
                                                          return e.timeUs * rate / 1'000'000 < cursor;
                                                      }) -
                                 events.begin());
    if (m_synth != nullptr)
        fluid_synth_all_sounds_off(m_synth, -1);
    m_needsChase = true;
    if (mode() == Mode::Playing)
        chase();
    publishPosition();
}

void SequencerPlayer::play()
{
    if (m_needsChase)
        chase();
    m_mode.store(Mode::Playing, std::memory_order_release);
}

void SequencerPlayer::pause()
{
    if (mode() != Mode::Playing)
        return;
    if (m_synth != nullptr) {
        // Notes held by a pedal would ring on through the pause; resume chases the pedals back.
        for (int ch = 0; ch < 16; ++ch) {
            (void)fluid_synth_cc(m_synth, ch, kSustainPedal, 0);
            (void)fluid_synth_cc(m_synth, ch, kSostenutoPedal, 0);
        }
        (void)fluid_synth_all_notes_off(m_synth, -1);
    }
    m_needsChase = true;
    m_mode.store(Mode::Paused, std::memory_order_release);
}

void SequencerPlayer::stop()
{
    if (m_synth != nullptr)
        fluid_synth_all_sounds_off(m_synth, -1);
    m_needsChase = true;
    m_mode.store(Mode::Stopped, std::memory_order_release);
}

} // namespace media
