// System-exclusive messages as the synths take them: the classification that the sequencer, the preset
// tracker and the chase share, checked against FluidSynth itself.
#include "engine/synth/FluidSettings.h"
#include "engine/synth/SysEx.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using synth::BankStyle;
using synth::SysEx;
using Bytes = std::vector<std::uint8_t>;

// A GS "data set 1" to `device` with its checksum.
Bytes gs(std::uint8_t device, int address, std::uint8_t value)
{
    // The checksum covers the address and data bytes from index 4 on: 128 minus the sum modulo
    // 128, with the outer % 128 turning 128 into 0. For address 0x40007F and value 0, the bytes
    // sum to 191, 191 % 128 = 63, and 128 − 63 = 65.
    Bytes d{0x41, device, 0x42, 0x12, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address), value};
    int sum = 0;
    for (std::size_t i = 4; i < d.size(); ++i)
        sum += d[i];
    d.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
    return d;
}

Bytes withBadChecksum(Bytes d)
{
    // Flipping the lowest bit of the checksum leaves the message intact but makes its sum wrong by
    // one.
    d.back() ^= 1;
    return d;
}

// `style` is checked only when the expected kind is Reset, and `channel` only when it is
// RhythmPart. Elsewhere Gs and -1 are mere fillers.
struct Case {
    const char* what;
    Bytes before; // sent first (to set the bank style), empty for none
    Bytes message;
    SysEx::Kind kind;
    BankStyle style; // Reset: the style it sets
    int channel;     // RhythmPart: the channel
};

const Case kCases[] = {
    {"GM system on", {}, {0x7E, 0x7F, 0x09, 0x01}, SysEx::Kind::Reset, BankStyle::Gm, -1},
    {"GM2 system on", {}, {0x7E, 0x10, 0x09, 0x03}, SysEx::Kind::Reset, BankStyle::Gm, -1},
    {"GM system off", {}, {0x7E, 0x7F, 0x09, 0x02}, SysEx::Kind::Other, BankStyle::Gs, -1},
    {"GM on to another device", {}, {0x7E, 0x01, 0x09, 0x01}, SysEx::Kind::Other, BankStyle::Gs, -1},
    {"GS reset", {}, gs(0x10, 0x40007F, 0x00), SysEx::Kind::Reset, BankStyle::Gs, -1},
    {"GS mode set to GM", {}, gs(0x10, 0x40007F, 0x7F), SysEx::Kind::Reset, BankStyle::Gm, -1},
    {"GS reset, bad checksum", {}, withBadChecksum(gs(0x10, 0x40007F, 0x00)), SysEx::Kind::Other, BankStyle::Gs, -1},
    {"GS reset to another device", {}, gs(0x11, 0x40007F, 0x00), SysEx::Kind::Other, BankStyle::Gs, -1},
    {"GS part 2 to drums", {}, gs(0x10, 0x401215, 0x01), SysEx::Kind::RhythmPart, BankStyle::Gs, 1},
    {"GS part 1 (drums) to normal", {}, gs(0x7F, 0x401015, 0x00), SysEx::Kind::RhythmPart, BankStyle::Gs, 9},
    {"GS part 11 to drums", {}, gs(0x10, 0x401A15, 0x02), SysEx::Kind::RhythmPart, BankStyle::Gs, 10},
    {"GS rhythm part, value out of range", {}, gs(0x10, 0x401215, 0x03), SysEx::Kind::Other, BankStyle::Gs, -1},
    {"GS rhythm part in GM mode", {0x7E, 0x7F, 0x09, 0x01}, gs(0x10, 0x401215, 0x01), SysEx::Kind::Other, BankStyle::Gm, -1},
    {"XG system on", {}, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00}, SysEx::Kind::Reset, BankStyle::Xg, -1},
    {"XG reset to factory", {}, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00}, SysEx::Kind::Reset, BankStyle::Xg, -1},
    {"XG system on to device 2", {}, {0x43, 0x12, 0x4C, 0x00, 0x00, 0x7E, 0x00}, SysEx::Kind::Other, BankStyle::Gs, -1},
    {"a tuning", {}, {0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 0x45, 0x45, 0x00, 0x00}, SysEx::Kind::Other, BankStyle::Gs, -1},
    {"too short", {}, {0x7E, 0x7F, 0x09}, SysEx::Kind::Other, BankStyle::Gs, -1},
};

// What a real synth, set up as the sequencer's are, does with the message: a reset takes every channel
// back to program 0, a rhythm-part switch only its own channel, anything else neither.
struct Seen {
    int channel1;
    int channel3;
};

// Each case gets a fresh synth built from the sequencer's settings. Channels 1 and 3 start on
// programs 5 and 7, so a reset or rhythm switch shows up as a move to program 0.
Seen programsAfter(const Case& c)
{
    fluid_settings_t* settings = synth::newSettings(synth::Role::Sequencer, 48000);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // Results are ignored and no response buffer is passed; only the programs read back afterwards
    // count.
    const auto send = [&](const Bytes& m) {
        (void)fluid_synth_sysex(synth, reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size()), nullptr,
                                nullptr, nullptr, 0);
    };
    if (!c.before.empty())
        send(c.before);
    (void)fluid_synth_program_change(synth, 1, 5);
    (void)fluid_synth_program_change(synth, 3, 7);
    send(c.message);
    Seen seen{};
    // Only the program is compared; the font and bank outputs are discarded.
    int font = 0, bank = 0;
    (void)fluid_synth_get_program(synth, 1, &font, &bank, &seen.channel1);
    (void)fluid_synth_get_program(synth, 3, &font, &bank, &seen.channel3);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return seen;
}

TEST(SysEx, ClassifiesAsFluidSynthActs)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts from Gs and carries the style from `before`, as the synth does, so a rhythm part
        // sent in GM mode is judged under Gm.
        BankStyle style = BankStyle::Gs;
        if (!c.before.empty())
            style = synth::classifySysEx(c.before, style).style;
        const SysEx s = synth::classifySysEx(c.message, style);
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == SysEx::Kind::Reset) {
            EXPECT_EQ(s.style, c.style);
        }
        if (c.kind == SysEx::Kind::RhythmPart) {
            EXPECT_EQ(s.channel, c.channel);
        }

        const Seen seen = programsAfter(c);
        // Ties the classification to what FluidSynth actually did. No case targets channel 3, so
        // it stays on 7 unless there is a reset. For "GS part 11 to drums" the channel is 10, so
        // channel 1 must stay on 5.
        switch (c.kind) {
        case SysEx::Kind::Reset:
            EXPECT_EQ(seen.channel1, 0);
            EXPECT_EQ(seen.channel3, 0);
            break;
        case SysEx::Kind::RhythmPart:
            EXPECT_EQ(seen.channel1, c.channel == 1 ? 0 : 5);
            EXPECT_EQ(seen.channel3, 7);
            break;
        case SysEx::Kind::Other:
            EXPECT_EQ(seen.channel1, 5);
            EXPECT_EQ(seen.channel3, 7);
            break;
        }
    }
}

TEST(SysEx, BodyLeavesOutTheClosingByte)
{
    const Bytes withEnd{0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A body with the closing byte drops it (5 bytes become 4), one without it stays whole, and an
    // empty message stays empty.
    EXPECT_EQ(synth::sysexBody(withEnd).size(), 4u);
    EXPECT_EQ(synth::sysexBody(std::span(withEnd).first(4)).size(), 4u);
    EXPECT_TRUE(synth::sysexBody({}).empty());
}

} // namespace
