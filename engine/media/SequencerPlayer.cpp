#include "engine/media/SequencerPlayer.h"

#include "engine/synth/Dispatch.h"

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
      m_renderer(outputRate),
      m_rate(outputRate),
      m_lengthFrames(m_song->lengthUs() * outputRate / 1'000'000),
      m_replay(outputRate / 2)
{
}

void SequencerPlayer::attachSynth(fluid_synth_t* synth, const synth::PresetFonts* presets)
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
    m_renderer.wake();
    if (e.status == 0xF0) {
        // Only resets and rhythm-part switches reach the synth: the others do nothing there or, like
        // tunings, would make FluidSynth allocate on the audio thread.
        const std::span<const uint8_t> body = synth::sysexBody(m_song->sysexData(e));
        if (synth::classifySysEx(body, m_tracker.style()).kind == synth::SysEx::Kind::Other)
            return;
        // A rhythm part switch also changes the part's program: left out with it when not pinned.
        synth::PresetTracker after = m_tracker;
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
    synth::dispatch(m_synth, e.status, e.data1, e.data2);
}

bool SequencerPlayer::pinned(synth::PresetTracker::Request request) const noexcept
{
    if (m_presets == nullptr)
        return true; // no SoundFont: nothing to select or read
    const std::optional<synth::Preset> preset = m_presets->resolve(request);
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
    m_tracker = synth::PresetTracker{};
    m_renderer.wake();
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
    if (m_synth == nullptr || !m_renderer.wanted(m_synth)) {
        if (keep == Keep::Yes)
            m_replay.recordSilence(frames);
        return;
    }
    // What the song plays is kept as rendered, before the volume, to be played again at the volume then
    // in force; what rings on after it is not.
    float* dry = keep == Keep::Yes ? m_dry.data() : nullptr;
    m_renderer.render(m_synth, out, frames, m_gainLeft.load(std::memory_order_relaxed),
                      m_gainRight.load(std::memory_order_relaxed), dry);
    if (dry != nullptr)
        m_replay.record(dry, frames);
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
    m_resting.store(m_mode.load(std::memory_order_relaxed) == Mode::Stopped && (m_synth == nullptr || m_renderer.idle()),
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
