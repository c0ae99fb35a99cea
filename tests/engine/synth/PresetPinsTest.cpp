// Which presets the keyboard's synthesizer keeps, from the voices alone: no synth, no sound. Each case
// moves channel 0 through program changes with some voices sounding at each, then asks what to keep.

#include "engine/synth/PresetPins.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using synth::Preset;
using synth::PresetPins;
using Voices = std::vector<PresetPins::Voice>;

constexpr Preset kPiano{0, 0};
constexpr Preset kOrgan{0, 19};
constexpr Preset kGuitar{0, 24};
constexpr Preset kFlute{0, 73};

// Channel 0 leaves its preset for `to` while `sounding` are listed.
struct Change {
    Voices sounding;
    Preset to;
};

std::vector<Preset> kept(const synth::PresetSet& set)
{
    std::vector<Preset> presets;
    set.forEach([&](Preset p) { presets.push_back(p); });
    return presets;
}

TEST(PresetPins, AProgramChangeKeepsTheOldPresetExactlyWhileItsOwnVoicesSound)
{
    const struct {
        const char* what;
        std::vector<Change> changes;
        Voices now;
        int active;
        std::optional<std::vector<Preset>> keep; // in bank and program order; nothing: unpin nothing
    } cases[] = {
        {"the old preset's note still rings", {{{}, kOrgan}, {{{0, 3}}, kGuitar}}, {{0, 3}}, 1,
         std::vector{kPiano, kOrgan, kGuitar}},
        {"its note has ended", {{{}, kOrgan}, {{{0, 3}}, kGuitar}}, {}, 0, std::vector{kPiano, kGuitar}},
        {"it started no note", {{{}, kOrgan}, {{}, kGuitar}}, {}, 0, std::vector{kPiano, kGuitar}},
        {"only another channel's note rings", {{{}, kOrgan}, {{{1, 3}}, kGuitar}}, {{1, 3}}, 1,
         std::vector{kPiano, kGuitar}},
        {"the note that rings is the new preset's", {{{}, kOrgan}, {{{0, 3}}, kGuitar}}, {{0, 4}}, 1,
         std::vector{kPiano, kGuitar}},
        {"a note older than the old preset keeps only its own preset",
         {{{}, kOrgan}, {{{0, 1}}, kGuitar}, {{{0, 1}, {0, 2}}, kFlute}}, {{0, 1}}, 1,
         std::vector{kPiano, kOrgan, kFlute}},
        {"a note cut short is still active, unlisted", {{{}, kOrgan}, {{{0, 3}}, kGuitar}}, {}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PresetPins pins;
        PresetPins::Selected selected{};
        for (const Change& change : c.changes) {
            const long long last = pins.lastVoice(0, change.sounding);
            pins.changed(0, selected[0], change.to, last);
            selected[0] = change.to;
        }
        const std::optional<synth::PresetSet> keep = pins.keep(c.now, c.active, selected);
        ASSERT_EQ(keep.has_value(), c.keep.has_value());
        if (keep) {
            EXPECT_EQ(kept(*keep), *c.keep);
        }
    }
}

TEST(PresetPins, AReleasedPresetStaysReleasedAndTheResetDefaultsStay)
{
    PresetPins pins;
    PresetPins::Selected selected{};
    pins.changed(0, std::nullopt, kOrgan, pins.lastVoice(0, {}));
    selected[0] = kOrgan;
    const Voices ringing{{0, 5}};
    pins.changed(0, kOrgan, kGuitar, pins.lastVoice(0, ringing));
    selected[0] = kGuitar;
    EXPECT_EQ(kept(*pins.keep(ringing, 1, selected)), (std::vector{kPiano, kOrgan, kGuitar}));
    EXPECT_EQ(kept(*pins.keep({}, 0, selected)), (std::vector{kPiano, kGuitar}));
    // Once let go, a later voice with a number in its old range does not bring it back.
    EXPECT_EQ(kept(*pins.keep(ringing, 1, selected)), (std::vector{kPiano, kGuitar}));

    pins.drumsSetUp();
    EXPECT_EQ(kept(*pins.keep({}, 0, selected)), (std::vector{kPiano, kGuitar, Preset{synth::kDrumBank, 0}}));
}

} // namespace
