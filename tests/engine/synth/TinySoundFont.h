/*
 * Serializes a Font description into a complete SoundFont 2 RIFF file in memory. bytes() fills the
 * nine preset-data lists in one pass: each preset or instrument header records its first bag
 * index, and each bag records the running generator and modulator counts, so a record's range ends
 * where the next one begins. Each list ends with a terminal record, so the last real entry's range
 * is closed. The information, sample and preset-data lists are then wrapped in a RIFF chunk.
 * Numbers are written little-endian by the private helpers.
 */
#pragma once
// A small SoundFont written from a description, for tests of what reads SoundFont files: presets, their
// zones and instruments, and samples of a few hundred frames each (a sine, to hear).

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tiny {

using Generator = std::pair<std::uint16_t, std::uint16_t>; // operator, amount
// The amounts of kInstrument and kSampleId are indices into `instruments` and `samples`.
constexpr std::uint16_t kKeyRange = 43, kInstrument = 41, kSampleId = 53, kSampleModes = 54;

inline std::uint16_t range(int low, int high)
{
    // The low key goes in the low byte and the high key in the high byte: range(64, 127) = 64 +
    // 127 × 256 = 32576.
    return static_cast<std::uint16_t>(low | high << 8);
}

struct Zone {
    std::vector<Generator> generators;
    int modulators = 0; // each one an identical, harmless modulator record
};

struct Preset {
    int bank = 0;
    int program = 0;
    std::vector<Zone> zones;
};

struct Sample {
    double cycles = 8; // sine cycles over the sample's frames
    std::uint16_t link = 0;
    std::uint16_t type = 1; // mono
};

struct Font {
    std::vector<Preset> presets;
    std::vector<std::vector<Zone>> instruments;
    std::vector<Sample> samples;

    std::vector<std::uint8_t> bytes() const
    {
        // Each sample gets kFrames sounding frames followed by kPad zero frames that lie outside
        // its start and end.
        constexpr std::uint32_t kFrames = 512, kPad = 46;
        std::vector<std::uint8_t> hydra;
        // Writes a chunk as its four-character id, a 32-bit length, then the data. There is no
        // padding byte.
        const auto body = [](std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& data) {
            out.insert(out.end(), id, id + 4);
            put32(out, static_cast<std::uint32_t>(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        };

        std::vector<std::uint8_t> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
        // The counters are taken by reference, so they keep running across every preset (or every
        // instrument) and each bag's indices stay global to its list.
        const auto zones = [](const std::vector<Zone>& list, std::vector<std::uint8_t>& bag,
                               std::vector<std::uint8_t>& gen, std::vector<std::uint8_t>& mod, std::size_t& gens,
                               std::size_t& mods) {
            for (const Zone& z : list) {
                put16(bag, gens);
                put16(bag, mods);
                for (const Generator& g : z.generators) {
                    put16(gen, g.first);
                    put16(gen, g.second);
                }
                for (int m = 0; m < z.modulators; ++m) {
                    // Velocity to attenuation, amount 0: changes nothing.
                    for (std::uint16_t v : {std::uint16_t{0x0502}, std::uint16_t{48}, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}})
                        put16(mod, v);
                }
                gens += z.generators.size();
                mods += static_cast<std::size_t>(z.modulators);
            }
        };
        std::size_t bags = 0, gens = 0, mods = 0;
        for (const Preset& p : presets) {
            // A 38-byte preset header: a 20-byte name, program, bank, first bag index, then 12
            // zero bytes.
            name(phdr, "preset");
            put16(phdr, static_cast<std::size_t>(p.program));
            put16(phdr, static_cast<std::size_t>(p.bank));
            put16(phdr, bags);
            phdr.resize(phdr.size() + 12);
            zones(p.zones, pbag, pgen, pmod, gens, mods);
            bags += p.zones.size();
        }
        // The terminal preset holds the total bag count, and the extra bag and the zeroed pmod and
        // pgen records close the last real zone's ranges.
        name(phdr, "EOP");
        put16(phdr, 0);
        put16(phdr, 0);
        put16(phdr, bags);
        phdr.resize(phdr.size() + 12);
        put16(pbag, gens);
        put16(pbag, mods);
        pmod.resize(pmod.size() + 10);
        pgen.resize(pgen.size() + 4);

        // Instrument bags, generators and modulators are numbered separately from the preset ones,
        // so all three counters restart at 0.
        bags = gens = mods = 0;
        for (const auto& zoneList : instruments) {
            name(inst, "instrument");
            put16(inst, bags);
            zones(zoneList, ibag, igen, imod, gens, mods);
            bags += zoneList.size();
        }
        name(inst, "EOI");
        put16(inst, bags);
        put16(ibag, gens);
        put16(ibag, mods);
        imod.resize(imod.size() + 10);
        igen.resize(igen.size() + 4);

        std::vector<std::uint8_t> smpl;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Samples are laid end to end at 558-frame strides: sample 2 spans frames 1116 to
            // 1628.
            const std::uint32_t start = static_cast<std::uint32_t>(i) * (kFrames + kPad);
            for (std::uint32_t n = 0; n < kFrames + kPad; ++n) {
                const double x = n < kFrames ? std::sin(2 * M_PI * samples[i].cycles * n / kFrames) : 0.0;
                put16(smpl, static_cast<std::uint16_t>(static_cast<std::int16_t>(x * 20000)));
            }
            name(shdr, "sample");
            // Start, end, loop start and loop end, followed by the sample rate.
            for (std::uint32_t v : {start, start + kFrames, start, start + kFrames, 44100u})
                put32(shdr, v);
            shdr.push_back(60); // original key
            shdr.push_back(0);
            put16(shdr, samples[i].link);
            put16(shdr, samples[i].type);
        }
        name(shdr, "EOS");
        // The terminal sample record is a name plus 26 zero bytes, the same 46 bytes as every
        // other sample record.
        shdr.resize(shdr.size() + 26);

        std::vector<std::uint8_t> pdta{'p', 'd', 't', 'a'};
        body(pdta, "phdr", phdr);
        body(pdta, "pbag", pbag);
        body(pdta, "pmod", pmod);
        body(pdta, "pgen", pgen);
        body(pdta, "inst", inst);
        body(pdta, "ibag", ibag);
        body(pdta, "imod", imod);
        body(pdta, "igen", igen);
        body(pdta, "shdr", shdr);

        std::vector<std::uint8_t> info{'I', 'N', 'F', 'O'};
        body(info, "ifil", {2, 0, 1, 0});
        body(info, "isng", {'E', 'M', 'U', '8', '0', '0', '0', 0});
        body(info, "INAM", {'t', 'i', 'n', 'y', 0, 0});
        std::vector<std::uint8_t> sdta{'s', 'd', 't', 'a'};
        body(sdta, "smpl", smpl);

        std::vector<std::uint8_t> riff{'s', 'f', 'b', 'k'};
        body(riff, "LIST", info);
        body(riff, "LIST", sdta);
        // The preset data comes last, so a file's bytes up to that list can be kept and other
        // preset data appended, as the splice in the SoundFontIndex test does.
        body(riff, "LIST", pdta);
        std::vector<std::uint8_t> file;
        body(file, "RIFF", riff);
        return file;
    }

private:
    // Keeps only the low 16 bits of `v`, low byte first.
    static void put16(std::vector<std::uint8_t>& out, std::size_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void name(std::vector<std::uint8_t>& out, const std::string& text)
    {
        std::string padded = text;
        // Names are padded with NULs, or cut, to exactly 20 bytes, the fixed width of every
        // record's name.
        padded.resize(20, '\0');
        out.insert(out.end(), padded.begin(), padded.end());
    }
};

} // namespace tiny
