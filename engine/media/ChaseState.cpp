/*
 * Keeps, per MIDI channel, what a song has set so far (controllers, program, pressure, pitch bend,
 * rhythm-part switch) so that a seek can rebuild it. ChaseState::add takes in one event at a time,
 * and a system-exclusive reset clears every channel. ChaseIndex runs add over the whole song once
 * and stores a copy of the state every kInterval events. stateBefore starts from the nearest
 * stored copy and replays only the events after it.
 */
#include "engine/media/ChaseState.h"

#include <algorithm>

namespace media {

namespace {

constexpr int kResetAllControllers = 121;

bool isOrderedController(int cc) { return cc == 6 || cc == 38 || (cc >= 96 && cc <= 101) || cc == kResetAllControllers; }

} // namespace

void ChaseState::clear() noexcept
{
    for (Channel& c : channels) {
        c.cc.fill(-1);
        c.program = c.bend = c.pressure = -1;
        c.rhythmPart = -1;
        c.orderedCount = 0;
    }
}

void ChaseState::add(const MidiSong& song, std::size_t index) noexcept
{
    const MidiSong::Event& e = song.events()[index];
    const auto event = static_cast<int32_t>(index);
    if (e.status == 0xF0) {
        // Classified against the bank style in force, which a reset then replaces.
        const synth::SysEx s = synth::classifySysEx(synth::sysexBody(song.sysexData(e)), style);
        if (s.kind == synth::SysEx::Kind::Reset) {
            clear();
            reset = event;
            style = s.style;
        } else if (s.kind == synth::SysEx::Kind::RhythmPart) {
            // The switch selects the part's program itself; one chosen before it no longer counts.
            Channel& c = channels[static_cast<std::size_t>(s.channel)];
            c.rhythmPart = event;
            c.program = -1;
        }
        return;
    }
    Channel& c = channels[e.status & 0x0F];
    switch (e.status & 0xF0) {
    case 0xB0:
        if (isOrderedController(e.data1)) {
            // The ring index wraps: with orderedCount at 64, the 65th such event lands in slot 0,
            // over the oldest.
            c.ordered[static_cast<std::size_t>(c.orderedCount % kOrdered)] = event;
            ++c.orderedCount;
            if (e.data1 == kResetAllControllers) {
                // The banks stay: a reset of the controllers does not choose another instrument.
                const int16_t bankMsb = c.cc[0];
                const int16_t bankLsb = c.cc[32];
                c.cc.fill(-1);
                c.cc[0] = bankMsb;
                c.cc[32] = bankLsb;
                c.bend = c.pressure = -1;
            }
        } else if (e.data1 < 120) {
            // Only numbers below 120 reach here, so controllers 120 and 122 to 127 are not kept.
            c.cc[e.data1] = e.data2;
        }
        break;
    case 0xC0:
        c.program = e.data1;
        break;
    case 0xD0:
        c.pressure = e.data1;
        break;
    case 0xE0:
        // A 14-bit value with data1 as the low seven bits: data1 0 and data2 64 give 8192, the
        // centre.
        c.bend = static_cast<int16_t>(e.data1 | (e.data2 << 7));
        break;
    default:
        break; // notes are not chased
    }
}

ChaseIndex::ChaseIndex(const MidiSong& song)
    : m_song(song)
{
    const std::size_t events = song.events().size();
    m_checkpoints.reserve(events / kInterval + 1);
    ChaseState state;
    m_checkpoints.push_back(state);
    for (std::size_t i = 0; i < events; ++i) {
        state.add(song, i);
        // Checkpoint k is pushed after event k × kInterval − 1, so the pushes number 1 + events /
        // kInterval, matching the reserve.
        if ((i + 1) % kInterval == 0)
            m_checkpoints.push_back(state);
    }
}

void ChaseIndex::stateBefore(std::size_t next, ChaseState& out) const noexcept
{
    next = std::min(next, m_song.events().size());
    // With next at 10000, this picks checkpoint 2 (the state before event 8192) and replays events
    // 8192 to 9999.
    const std::size_t checkpoint = std::min(next / kInterval, m_checkpoints.size() - 1);
    out = m_checkpoints[checkpoint];
    for (std::size_t i = checkpoint * kInterval; i < next; ++i)
        out.add(m_song, i);
}

} // namespace media
