#pragma once
// A SoundFont file's presets, read from its preset data alone, and that preset data cut down to one preset.
//
// FluidSynth builds every preset of a font it loads into zones of about 2 KB each: 9 MB for the General
// MIDI font's 189 presets, of which the keyboard plays one at a time. Loaded instead as a font that holds
// one preset, with the same information and sample chunks at the same places in the file, a synth keeps
// the zones of the presets it uses, and its sample data is still found in FluidSynth's sample cache under
// the file's own name and offsets, shared with any synth that loaded the whole file.
//
// The layout is the one FluidSynth reads: a RIFF "sfbk" whose size is the file's, holding LIST "INFO",
// LIST "sdta" and LIST "pdta" in that order, the last with its nine sub-chunks in their fixed order.
// Anything else is refused, as FluidSynth refuses it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace synth {

class SoundFontIndex {
public:
    // The index of the file at `path`: reads its chunk headers and its preset data, not its samples.
    [[nodiscard]] static std::optional<SoundFontIndex> read(const std::string& path);
    // The same, shared: null when it cannot be read.
    [[nodiscard]] static std::shared_ptr<const SoundFontIndex> load(const std::string& path);
    // The same from a whole file in memory.
    [[nodiscard]] static std::optional<SoundFontIndex> parse(std::span<const std::uint8_t> file);

    // Whether the file has a preset numbered `program` in `bank`.
    [[nodiscard]] bool contains(int bank, int program) const noexcept;
    [[nodiscard]] std::size_t presetCount() const noexcept { return count(Phdr) - 1; }

    // The file's bytes that a cut-down font takes over unchanged: everything before the preset data.
    [[nodiscard]] std::uint64_t hydraOffset() const noexcept { return m_hydraOffset; }

    // A LIST "pdta" chunk, header included, that holds the preset `program` of `bank` (the first of them,
    // should the file hold two), its instruments and their samples' headers, renumbered; appended to the
    // file's first hydraOffset() bytes (with the RIFF size set to the sum) it makes a SoundFont of that
    // one preset. Empty when there is no such preset, or its zones point outside the file's lists.
    [[nodiscard]] std::vector<std::uint8_t> onePreset(int bank, int program) const;

private:
    // The preset data's nine lists, each as read, terminal record included.
    enum List { Phdr, Pbag, Pmod, Pgen, Inst, Ibag, Imod, Igen, Shdr, kLists };
    template <typename ReadAt>
    static std::optional<SoundFontIndex> walk(ReadAt&& readAt, std::uint64_t fileSize);
    bool parseHydra(std::span<const std::uint8_t> hydra);
    [[nodiscard]] std::size_t count(List list) const noexcept;
    // The file's first preset header for `program` of `bank` (the terminal record left out), if any.
    [[nodiscard]] std::optional<std::size_t> find(int bank, int program) const noexcept;

    std::uint64_t m_hydraOffset = 0;
    std::vector<std::uint8_t> m_lists[kLists];
};

} // namespace synth
