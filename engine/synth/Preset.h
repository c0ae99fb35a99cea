#pragma once
// A preset by bank and program, and how FluidSynth picks one for a program change; values, any thread.

#include <cstddef>
#include <optional>

namespace synth {

// The channel that a General MIDI synth plays drums on, as FluidSynth sets it up.
constexpr int kDrumChannel = 9;
// The bank FluidSynth gives drum kits.
constexpr int kDrumBank = 128;

struct Preset {
    int bank = 0;
    int program = 0;
    bool operator==(const Preset&) const = default;
};

// The preset that FluidSynth's program change selects for `program` on a channel set to `bank`, with its
// fallbacks (drums to kit 0, melodic to bank 0, then to program 0), among the presets for which
// `exists(Preset)` holds; nothing when none exists.
template <typename Exists>
[[nodiscard]] std::optional<Preset> resolveAmong(Exists&& exists, int bank, int program, bool drum)
{
    if (program < 0 || program > 127)
        return std::nullopt;
    const Preset asked{drum ? kDrumBank : bank, program};
    if (exists(asked))
        return asked;
    const Preset fallbacks[] = {drum ? Preset{kDrumBank, 0} : Preset{0, program}, Preset{0, 0}};
    for (std::size_t i = 0; i < (drum ? 1u : 2u); ++i) {
        if (exists(fallbacks[i]))
            return fallbacks[i];
    }
    return std::nullopt;
}

} // namespace synth
