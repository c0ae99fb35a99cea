#pragma once
// The FluidSynth setup shared by the keyboard's synthesizer and the sequencer's synths: settings, log,
// event dispatch, preset resolution and the idle gate; the functions are for any thread, each object
// belongs to the thread that drives its synth.
//
// Both kinds of synth load the presets they use one by one (PresetFonts.h) and their samples on demand
// (dynamic sample loading): a preset's samples are read when it is pinned, and only pinned presets are
// ever selected on a channel, so that selecting or leaving a preset on the audio thread only moves
// reference counts and never reads, decodes or frees sample data there.

#include "engine/synth/SysEx.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_voice_t fluid_voice_t;
typedef struct _fluid_preset_t fluid_preset_t;

namespace synth {

enum class Role { Keyboard, Sequencer };

// Settings for one synth of `role` at `sampleRate`, or null. The caller deletes them after the synth.
[[nodiscard]] fluid_settings_t* newSettings(Role role, int sampleRate);

// FluidSynth logs to stderr, also from inside the audio callback (a program change to a missing bank
// warns); the callback must do no I/O, so its log goes nowhere. Once per process; any thread.
void silenceLog();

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

// A set of presets, a bit each: fills and empties without allocating.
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
        for (int bank = 0; bank < kBanks; ++bank)
            for (int program = 0; program < 128; ++program)
                if (m_bits[static_cast<std::size_t>(bank * 128 + program)])
                    f(Preset{bank, program});
    }

private:
    static bool inRange(Preset p) noexcept { return p.bank >= 0 && p.bank < kBanks && p.program >= 0 && p.program < 128; }
    static std::size_t index(Preset p) noexcept { return static_cast<std::size_t>(p.bank * 128 + p.program); }
    std::bitset<static_cast<std::size_t>(kBanks) * 128> m_bits;
};

// What FluidSynth makes of a stream of MIDI events as far as choosing presets goes: bank select in the
// synth's mode (General MIDI ignores it, GS takes controller 0, XG controller 32 and turns a channel to
// drums with controller 0 of 120 and above), drum channels (the tenth, and GS rhythm parts), and the
// resets that go back to the defaults. Whoever drives the synth; no allocation.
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


// Before the first samples are read: large blocks are mapped on their own, so that the memory of an
// instrument's samples goes back to the system when they are freed. Once per process; any thread.
void keepLargeBlocksMapped();

// After unpinning: gives the freed sample memory back to the system.
void returnFreedMemory();

// Plays a channel message other than a program change: note off/on, key pressure, controller, channel
// pressure, pitch bend. None of these selects a preset. Real-time safe.
void dispatch(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

// Decides, block by block, whether a synth needs rendering at all: while a voice sounds, and after the
// last one until the effects' tail (reverb) has faded below what a 24-bit output can carry. A silent synth
// is then not rendered, which is most of the time for the keyboard. Audio thread.
class IdleGate {
public:
    // Whether to render the coming block.
    [[nodiscard]] bool wanted(fluid_synth_t* synth) noexcept;
    // After rendering a block of `frames` frames whose largest magnitude was `peak`.
    void rendered(float peak, int frames, int sampleRate) noexcept;
    // Something was played (a message): render from now on until quiet again.
    void wake() noexcept { m_quietFrames = 0; m_idle = false; }
    [[nodiscard]] bool idle() const noexcept { return m_idle; }

    // Below 2^-24 (the last bit of a 24-bit output) for this long counts as faded out.
    static constexpr float kQuiet = 1.0f / (1 << 24);
    static constexpr int kQuietMs = 100;

private:
    bool m_voices = false;
    bool m_idle = false;
    int m_quietFrames = 0;
};

} // namespace synth
