#pragma once
// The state a song leaves its synth in at a given event, as far as later notes hear it: what a seek, a
// resume or a newly attached synth is brought to before it plays on. Plain data of a fixed size, so the
// audio thread can fill and apply it without allocating; ChaseIndex builds it on the GUI thread.

#include "engine/media/MidiSong.h"
#include "engine/synth/SysEx.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct ChaseState {
    // Parameter controllers (registered and non-registered parameter numbers, data entry, increments) and
    // reset-all-controllers act on what came before them, so they are replayed in their order: the last
    // this many of each channel since the last reset. A song that sets more than this between resets
    // (rare: most set a pitch-bend range once) loses the oldest.
    static constexpr int kOrdered = 64;

    struct Channel {
        std::array<int16_t, 128> cc{}; // last value of each other controller below 120; -1 when none
        int16_t program = -1;
        int16_t bend = -1;
        int16_t pressure = -1;
        int32_t rhythmPart = -1; // the event of the last GS rhythm-part switch
        std::array<int32_t, kOrdered> ordered{}; // events, a ring: the newest at (orderedCount - 1) % kOrdered
        int32_t orderedCount = 0;
        bool operator==(const Channel&) const = default;
    };

    // The event of the last reset (a system-exclusive one), -1 when none; the bank style it set.
    int32_t reset = -1;
    synth::BankStyle style = synth::BankStyle::Gs;
    std::array<Channel, 16> channels{};

    ChaseState() { clear(); }
    // As at the start of a song, or right after a reset.
    void clear() noexcept;
    // Takes in event `index` of `song`. No allocation.
    void add(const MidiSong& song, std::size_t index) noexcept;
    bool operator==(const ChaseState&) const = default;
};

// Every kInterval events the state the song has reached, so that the state before any event is a copy
// and at most kInterval events away: a seek's chase does bounded work whatever the song's length. Built
// on the GUI thread with the song, read-only afterwards.
class ChaseIndex {
public:
    static constexpr std::size_t kInterval = 4096;

    explicit ChaseIndex(const MidiSong& song);

    // The state before event `next` (events 0 to next - 1 taken in). No allocation.
    void stateBefore(std::size_t next, ChaseState& out) const noexcept;

private:
    const MidiSong& m_song;
    std::vector<ChaseState> m_checkpoints; // [k]: the state before event k × kInterval
};

} // namespace media
