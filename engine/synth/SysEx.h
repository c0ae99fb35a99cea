#pragma once
// What FluidSynth makes of a system-exclusive message: the one model of it that the sequencer (which
// forwards only what is safe on the audio thread), the preset tracker and the chase share. Pure
// functions, any thread.

#include <cstddef>
#include <cstdint>
#include <span>

namespace synth {

// The device ID the synths answer to besides "all devices" (0x7F): 16 (0x10), the ID that General MIDI
// sound modules answer by default and that songs address their GS and XG messages to. Set as the
// synths' "synth.device-id" (FluidSynth's own default, 0, would ignore them).
constexpr int kDeviceId = 0x10;

// How bank select is read: General MIDI ignores it, GS takes controller 0, XG controller 32.
enum class BankStyle { Gm, Gs, Xg };

struct SysEx {
    enum class Kind {
        // Nothing FluidSynth acts on, or a message the sequencer leaves out: tunings would make
        // FluidSynth allocate on the audio thread.
        Other,
        // A system reset into `style`: GM or GM2 system on, GS reset or its mode set to GM, XG system on.
        Reset,
        // A GS part turned to drums (`drum`) or back, on `channel`; FluidSynth then selects program 0 there.
        RhythmPart,
    };
    Kind kind = Kind::Other;
    BankStyle style = BankStyle::Gs;
    int channel = -1;
    bool drum = false;
};

// Classifies a message's bytes between F0 and F7 as FluidSynth does in `current` bank style (rhythm-part
// switches act only in GS style): the device ID, GS checksums and message lengths included.
[[nodiscard]] SysEx classifySysEx(std::span<const std::uint8_t> body, BankStyle current) noexcept;

// A message as a file holds it after F0 (it may end in F7), without the F7.
[[nodiscard]] std::span<const std::uint8_t> sysexBody(std::span<const std::uint8_t> data) noexcept;

} // namespace synth
