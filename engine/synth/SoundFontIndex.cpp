/*
 * Reads a SoundFont's top-level chunks through a reader callback and keeps only the nine
 * preset-data lists as raw records. It can then rebuild those lists around a single preset. walk()
 * checks the chunk layout and passes the pdta body to parseHydra(); read() and parse() differ only
 * in whether the bytes come from a file or from memory. onePreset() collects the preset's zones,
 * the instruments they name, those instruments' zones and the samples they use. It then writes
 * fresh lists with every cross-index renumbered into the kept sets. All fields are little-endian.
 */
#include "engine/synth/SoundFontIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace synth {

namespace {

// Record sizes and chunk names of the preset data's lists, in the order the file holds them.
constexpr std::size_t kRecord[] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
// Entries line up with the List enum, so kListIds[Pgen] is "pgen" and kRecord[Pgen] is 4.
constexpr const char* kListIds[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};

// The General MIDI font's preset data is 200 KB; a size beyond this is a damaged file, not a font, and
// refusing it keeps the size field from asking for a huge allocation.
constexpr std::uint32_t kLargestHydra = 64u << 20;

// Generators that point into the next level: a preset zone's instrument, an instrument zone's sample.
constexpr std::uint16_t kInstrumentGen = 41;
// Generator records are a 2-byte operator followed by a 2-byte amount; for these two operators the
// amount is an index into the next level's header list.
constexpr std::uint16_t kSampleGen = 53;

// Field offsets within records.
constexpr std::size_t kPhdrProgram = 20, kPhdrBank = 22, kPhdrBag = 24;
// A header's 16-bit bag index marks where its zones start, and the next header's bag index marks
// where they end.
constexpr std::size_t kInstBag = 20;
constexpr std::size_t kShdrLink = 42;

std::uint16_t u16(const std::uint8_t* p)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Stores only the low 16 bits of value.
void set16(std::uint8_t* p, std::size_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

bool is(const std::uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Where a zone's generators and modulators lie: [gen, genEnd) and [mod, modEnd).
struct ZoneRange {
    // Each range is half-open and is taken from one bag record and the bag record after it.
    std::size_t gen, genEnd, mod, modEnd;
};

// Appends a chunk `id` whose body `fill` writes, and sets its size.
template <typename Fill>
void chunk(std::vector<std::uint8_t>& out, const char* id, Fill&& fill)
{
    // The four size bytes start as zeros and are patched once fill() has appended the body. The
    // size counts only the body, so a phdr chunk holding two 38-byte records gets 76.
    const std::size_t start = out.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(i < 4 ? static_cast<std::uint8_t>(id[i]) : 0);
    fill();
    const std::size_t size = out.size() - start - 8;
    for (int i = 0; i < 4; ++i)
        out[start + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
}

} // namespace

template <typename ReadAt>
std::optional<SoundFontIndex> SoundFontIndex::walk(ReadAt&& readAt, std::uint64_t fileSize)
{
    std::uint8_t header[12];
    // The RIFF size covers everything after its 8-byte header, so a 1000-byte file must declare
    // 992.
    if (fileSize < 12 || !readAt(0, header, 12) || !is(header, "RIFF") || !is(header + 8, "sfbk")
        || u32(header + 4) != fileSize - 8)
        return std::nullopt;
    SoundFontIndex index;
    std::uint64_t at = 12;
    for (const char* list : {"INFO", "sdta", "pdta"}) {
        std::uint8_t head[12];
        // fileSize - at cannot underflow, because the size check below keeps at + 8 + size within
        // the file.
        if (fileSize - at < 12 || !readAt(at, head, 12) || !is(head, "LIST") || !is(head + 8, list))
            return std::nullopt;
        const std::uint32_t size = u32(head + 4);
        // The size must leave room for the 4-byte list type, and the list must not run past the
        // end of the file.
        if (size < 4 || size > fileSize - at - 8)
            return std::nullopt;
        if (std::strcmp(list, "pdta") == 0) {
            if (size > kLargestHydra)
                return std::nullopt;
            // The 4-byte "pdta" type is skipped, so the hydra buffer starts at the first
            // sub-chunk.
            std::vector<std::uint8_t> hydra(size - 4);
            if (!readAt(at + 12, hydra.data(), hydra.size()) || !index.parseHydra(hydra))
                return std::nullopt;
            // Points at the pdta LIST header, so the prefix a cut-down font reuses ends just
            // before it.
            index.m_hydraOffset = at;
        }
        at += 8 + static_cast<std::uint64_t>(size);
    }
    return index;
}

std::optional<SoundFontIndex> SoundFontIndex::read(const std::string& path)
{
    // The fclose deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const off_t size = ftello(file.get());
    if (size < 0)
        return std::nullopt;
    return walk(
        [&](std::uint64_t at, std::uint8_t* to, std::size_t count) {
            // Every read seeks first, so walk() may read in any order.
            return fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) == 0
                && std::fread(to, 1, count, file.get()) == count;
        },
        static_cast<std::uint64_t>(size));
}

std::shared_ptr<const SoundFontIndex> SoundFontIndex::load(const std::string& path)
{
    std::optional<SoundFontIndex> index = read(path);
    return index ? std::make_shared<const SoundFontIndex>(std::move(*index)) : nullptr;
}

std::optional<SoundFontIndex> SoundFontIndex::parse(std::span<const std::uint8_t> file)
{
    return walk(
        [&](std::uint64_t at, std::uint8_t* to, std::size_t count) {
            // The check is written with subtractions so that at + count cannot overflow; testing
            // at first keeps file.size() - at from wrapping.
            if (at > file.size() || count > file.size() - at)
                return false;
            std::copy_n(file.data() + at, count, to);
            return true;
        },
        file.size());
}

bool SoundFontIndex::parseHydra(std::span<const std::uint8_t> hydra)
{
    std::size_t at = 0;
    for (int list = 0; list < kLists; ++list) {
        // Sub-chunks must appear by name in kListIds order. The size checks below keep at within
        // the hydra, so this subtraction does not wrap.
        if (hydra.size() - at < 8 || !is(hydra.data() + at, kListIds[list]))
            return false;
        const std::uint32_t size = u32(hydra.data() + at + 4);
        const std::size_t record = kRecord[list];
        // Every list ends in a terminal record; modulators may be missing altogether.
        const bool modulators = list == Pmod || list == Imod;
        // A list must hold whole records: a 12-byte pbag is three records, while 13 bytes is
        // refused. Only the modulator lists may be empty.
        if (size > hydra.size() - at - 8 || size % record != 0 || (size == 0 && !modulators))
            return false;
        m_lists[list].assign(hydra.begin() + static_cast<long>(at + 8), hydra.begin() + static_cast<long>(at + 8 + size));
        at += 8 + size;
    }
    return true;
}

std::size_t SoundFontIndex::count(List list) const noexcept
{
    // For example, a phdr of 190 × 38 bytes counts 190 records, and presetCount() then gives 189.
    return m_lists[list].size() / kRecord[list];
}

std::optional<std::size_t> SoundFontIndex::find(int bank, int program) const noexcept
{
    // The loop stops before the terminal record so that it never matches as a preset. The first
    // match wins.
    for (std::size_t i = 0; i + 1 < count(Phdr); ++i) {
        const std::uint8_t* p = m_lists[Phdr].data() + i * kRecord[Phdr];
        if (u16(p + kPhdrBank) == bank && u16(p + kPhdrProgram) == program)
            return i;
    }
    return std::nullopt;
}

bool SoundFontIndex::contains(int bank, int program) const noexcept
{
    return find(bank, program).has_value();
}

std::vector<std::uint8_t> SoundFontIndex::onePreset(int bank, int program) const
{
    const std::optional<std::size_t> found = find(bank, program);
    if (!found)
        return {};
    const std::size_t preset = *found;
    // There is no bounds check here. The range checks in zones and targets keep every index passed
    // in within its list, including the i + 1 reads of a following record.
    const auto record = [this](List list, std::size_t i) { return m_lists[list].data() + i * kRecord[list]; };
    // Indices up to the terminal record are valid ends of a range.
    const auto last = [this](List list) { return count(list) == 0 ? 0 : count(list) - 1; };

    // The zones of bags [first, end) of a bag list, checked against the lists they point into.
    const auto zones = [&](List bags, List gens, List mods, std::size_t first, std::size_t end,
                           std::vector<ZoneRange>& out) {
        // end may equal last(bags), because the terminal bag closes the final zone's range.
        if (first > end || end > last(bags))
            return false;
        for (std::size_t bag = first; bag < end; ++bag) {
            // A bag holds its generator index at offset 0 and its modulator index at offset 2. For
            // example, bags (0,0) followed by (3,1) give gens [0,3) and mods [0,1).
            const ZoneRange z{u16(record(bags, bag)), u16(record(bags, bag + 1)), u16(record(bags, bag) + 2),
                u16(record(bags, bag + 1) + 2)};
            if (z.gen > z.genEnd || z.genEnd > last(gens) || z.mod > z.modEnd || z.modEnd > last(mods))
                return false;
            out.push_back(z);
        }
        return true;
    };
    // The targets of generator `gen` in `zones` (instruments or samples), each below `limit`.
    const auto targets = [&](List gens, const std::vector<ZoneRange>& zoneList, std::uint16_t gen,
                             std::size_t limit, std::vector<std::size_t>& out) {
        for (const ZoneRange& z : zoneList) {
            for (std::size_t g = z.gen; g < z.genEnd; ++g) {
                if (u16(record(gens, g)) != gen)
                    continue;
                const std::size_t target = u16(record(gens, g) + 2);
                // The limit is last(), so a target is never the terminal record and target + 1 is
                // always a real header.
                if (target >= limit)
                    return false;
                out.push_back(target);
            }
        }
        return true;
    };
    const auto sortUnique = [](std::vector<std::size_t>& v) {
        // Sorting is needed by newIndex's lower_bound. Removing duplicates writes an instrument
        // shared by several zones only once.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    const auto newIndex = [](const std::vector<std::size_t>& kept, std::size_t old) {
        // The position of old among the kept indices: with kept {3, 7, 12}, old index 7 becomes 1.
        return static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), old) - kept.begin());
    };

    std::vector<ZoneRange> presetZones;
    // The preset's bags run from its own bag index up to the next header's.
    if (!zones(Pbag, Pgen, Pmod, u16(record(Phdr, preset) + kPhdrBag), u16(record(Phdr, preset + 1) + kPhdrBag),
            presetZones))
        return {};
    std::vector<std::size_t> instruments;
    if (!targets(Pgen, presetZones, kInstrumentGen, last(Inst), instruments))
        return {};
    sortUnique(instruments);
    // instrumentZones[i] belongs to instruments[i], and the inst chunk below relies on that
    // pairing.
    std::vector<std::vector<ZoneRange>> instrumentZones(instruments.size());
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const std::size_t inst = instruments[i];
        if (!zones(Ibag, Igen, Imod, u16(record(Inst, inst) + kInstBag), u16(record(Inst, inst + 1) + kInstBag),
                instrumentZones[i])
            || !targets(Igen, instrumentZones[i], kSampleGen, last(Shdr), samples))
            return {};
    }
    // A stereo sample's other half comes along, so that its link points at a sample of the new list.
    for (std::size_t i = 0, n = samples.size(); i < n; ++i) {
        // n is fixed beforehand, so links added here are not followed again.
        const std::size_t link = u16(record(Shdr, samples[i]) + kShdrLink);
        // A link at or past the terminal record is not added.
        if (link < last(Shdr))
            samples.push_back(link);
    }
    sortUnique(samples);

    const auto copy = [&](std::vector<std::uint8_t>& out, List list, std::size_t i) {
        // Returns a pointer to the appended copy so that the caller can patch its fields. The
        // pointer is valid only until the next insert into out.
        out.insert(out.end(), record(list, i), record(list, i) + kRecord[list]);
        return out.data() + out.size() - kRecord[list];
    };
    // The terminal record as the file has it, or zeros where the file has none.
    const auto terminal = [&](std::vector<std::uint8_t>& out, List list) {
        if (count(list) > 0)
            return copy(out, list, count(list) - 1);
        // resize zero-fills the new record.
        out.resize(out.size() + kRecord[list]);
        return out.data() + out.size() - kRecord[list];
    };
    // One level's bags, modulators and generators, with `gen`'s amounts renumbered into `kept`.
    struct Level {
        List bags, mods, gens;
        std::uint16_t gen;
        const std::vector<std::size_t>* kept;
    };
    const auto writeZones = [&](std::vector<std::uint8_t>& out, const Level& level,
                                const std::vector<const std::vector<ZoneRange>*>& zoneLists) {
        // The running totals become the new bag indices: each zone's bag starts where the previous
        // zone's generators and modulators ended.
        std::size_t gens = 0, mods = 0;
        chunk(out, kListIds[level.bags], [&] {
            for (const auto* list : zoneLists) {
                for (const ZoneRange& z : *list) {
                    std::uint8_t bag[4];
                    set16(bag, gens);
                    set16(bag + 2, mods);
                    out.insert(out.end(), bag, bag + 4);
                    gens += z.genEnd - z.gen;
                    mods += z.modEnd - z.mod;
                }
            }
            // The terminal bag closes the last zone's range with the final totals.
            std::uint8_t* end = terminal(out, level.bags);
            set16(end, gens);
            set16(end + 2, mods);
        });
        chunk(out, kListIds[level.mods], [&] {
            for (const auto* list : zoneLists)
                for (const ZoneRange& z : *list)
                    for (std::size_t m = z.mod; m < z.modEnd; ++m)
                        copy(out, level.mods, m);
            // Modulators are copied unchanged.
            terminal(out, level.mods);
        });
        chunk(out, kListIds[level.gens], [&] {
            for (const auto* list : zoneLists) {
                for (const ZoneRange& z : *list) {
                    for (std::size_t g = z.gen; g < z.genEnd; ++g) {
                        std::uint8_t* gen = copy(out, level.gens, g);
                        // Only the instrument or sample generator is rewritten, from its old index
                        // to its position in the kept list.
                        if (u16(gen) == level.gen)
                            set16(gen + 2, newIndex(*level.kept, u16(gen + 2)));
                    }
                }
            }
            terminal(out, level.gens);
        });
    };

    std::vector<std::uint8_t> out;
    // Writes the outer LIST with type "pdta", then the nine sub-chunks in the order the file holds
    // them; writeZones emits bags, modulators and generators in that sequence.
    chunk(out, "LIST", [&] {
        for (const char c : {'p', 'd', 't', 'a'})
            out.push_back(static_cast<std::uint8_t>(c));
        chunk(out, "phdr", [&] {
            // The single preset's zones now start at bag 0.
            set16(copy(out, Phdr, preset) + kPhdrBag, 0);
            // With three preset zones, the terminal's bag index of 3 closes the range [0,3).
            set16(terminal(out, Phdr) + kPhdrBag, presetZones.size());
        });
        writeZones(out, {Pbag, Pmod, Pgen, kInstrumentGen, &instruments}, {&presetZones});
        chunk(out, "inst", [&] {
            std::size_t bags = 0;
            for (std::size_t i = 0; i < instruments.size(); ++i) {
                // Each kept instrument's bags follow the previous one's: zone counts of 2 and 4
                // give bag starts 0 and 2, and a terminal of 6.
                set16(copy(out, Inst, instruments[i]) + kInstBag, bags);
                bags += instrumentZones[i].size();
            }
            set16(terminal(out, Inst) + kInstBag, bags);
        });
        std::vector<const std::vector<ZoneRange>*> lists;
        for (const auto& z : instrumentZones)
            lists.push_back(&z);
        writeZones(out, {Ibag, Imod, Igen, kSampleGen, &samples}, lists);
        chunk(out, "shdr", [&] {
            for (const std::size_t s : samples) {
                std::uint8_t* header = copy(out, Shdr, s);
                const std::size_t link = u16(header + kShdrLink);
                // samples is sorted, so lower_bound finds the link exactly when that sample was
                // kept.
                const auto kept = std::lower_bound(samples.begin(), samples.end(), link);
                // A link to no sample stays one: to the terminal record.
                set16(header + kShdrLink, kept != samples.end() && *kept == link ? newIndex(samples, link) : samples.size());
            }
            // The terminal sample header is the target of any link left pointing at no kept
            // sample.
            terminal(out, Shdr);
        });
    });
    return out;
}

} // namespace synth
