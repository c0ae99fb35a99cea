#pragma once
// Which preset FluidSynth picks after a stream of MIDI events; owned by whoever drives the synth.

#include "engine/synth/Preset.h"
#include "engine/synth/SysEx.h"

#include <cstdint>
#include <span>

namespace synth {

// Bank select in the synth's mode (General MIDI ignores it, GS takes controller 0, XG controller 32 and
// turns a channel to drums with controller 0 of 120 and above), drum channels (the tenth, and GS rhythm
// parts), and the resets that go back to the defaults.
class PresetTracker {
public:
    // A program change as FluidSynth resolves it: `program` on `bank`, or a drum kit.
    struct Request {
        int bank = 0;
        int program = 0;
        bool drum = false;
        bool operator==(const Request&) const = default;
    };

    PresetTracker() { reset(BankStyle::Gs); }
    void controller(int channel, int number, int value) noexcept;
    // A system-exclusive message without its leading F0 and trailing F7. When it makes FluidSynth change a
    // channel's program (a GS rhythm part switch), that channel; otherwise -1.
    int sysex(std::span<const std::uint8_t> body) noexcept;
    [[nodiscard]] Request programChange(int channel, int program) const noexcept;
    [[nodiscard]] BankStyle style() const noexcept { return m_style; }

private:
    void reset(BankStyle style) noexcept;
    BankStyle m_style = BankStyle::Gs;
    int m_bank[16] = {};
    bool m_drum[16] = {};
};

} // namespace synth
