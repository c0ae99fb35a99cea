/*
 * Each (bank, program) pair owns the bit at bank*128+program, so banks 0 through kDrumBank fit in
 * one fixed bitset. Presets outside that range are ignored by set() and reported absent by
 * contains().
 */
#pragma once
// A set of presets, a bit each: fills and empties without allocating; a value of whichever thread holds it.

#include "engine/synth/Preset.h"

#include <bitset>
#include <cstddef>

namespace synth {

class PresetSet {
public:
    static constexpr int kBanks = kDrumBank + 1;
    [[nodiscard]] bool contains(Preset p) const noexcept { return inRange(p) && m_bits[index(p)]; }
    void set(Preset p, bool in) noexcept
    {
        if (inRange(p))
            m_bits[index(p)] = in;
    }
    [[nodiscard]] std::size_t count() const noexcept { return m_bits.count(); }
    template <typename F>
    void forEach(F&& f) const
    {
        // Visits members in bank order, then program order, rebuilding each Preset from the bit's
        // position.
        for (int bank = 0; bank < kBanks; ++bank)
            for (int program = 0; program < 128; ++program)
                if (m_bits[static_cast<std::size_t>(bank * 128 + program)])
                    f(Preset{bank, program});
    }

private:
    static bool inRange(Preset p) noexcept { return p.bank >= 0 && p.bank < kBanks && p.program >= 0 && p.program < 128; }
    // For example, bank 1, program 5 maps to bit 133.
    static std::size_t index(Preset p) noexcept { return static_cast<std::size_t>(p.bank * 128 + p.program); }
    std::bitset<static_cast<std::size_t>(kBanks) * 128> m_bits;
};

} // namespace synth
